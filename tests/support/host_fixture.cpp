/*
 * Builds pattern documents and the fixture that gives each test a fresh FilterHost over
 * PluginMain, with the dialog double reset. TearDown unloads the plug-in and reports accounting
 * problems as test failures, unless the test already did so through ExpectCleanUnload. It then
 * destroys the host.
 */
#include "host_fixture.h"

#include <cstring>

#include "fake_dialog.h"

qhost::Document PatternDocument(int32_t width, int32_t height, qhost::ColorModel model, int depth,
                                int alphaChannels) {
    qhost::ImageBuffer image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.model = model;
    // Grey has one colour channel, CMYK four, and every other model three.
    image.colorChannels = model == qhost::ColorModel::Grey   ? 1
                          : model == qhost::ColorModel::CMYK ? 4
                                                             : 3;
    image.alphaChannels = alphaChannels;
    const int planes = image.colorChannels + alphaChannels;
    const size_t samples = size_t(width) * size_t(height) * size_t(planes);
    image.pixels.resize(samples * size_t(depth / 8));
    for (size_t i = 0; i < samples; ++i) {
        // Varied, non-trivial values spanning the range of each depth.
        uint32_t v = uint32_t((i * 2654435761u) >> 8);
        if (depth == 8) {
            image.pixels[i] = uint8_t(v % 256);
        } else if (depth == 16) {
            // 16-bit samples stay within 0..32768, and float samples within 0..1 in steps of
            // 1/10000.
            uint16_t s = uint16_t(v % 32769);
            std::memcpy(&image.pixels[i * 2], &s, 2);
        } else {
            float f = float(v % 10001) / 10000.0f;
            std::memcpy(&image.pixels[i * 4], &f, 4);
        }
    }
    return qhost::MakeDocument(std::move(image));
}

void PluginHostTest::SetUp() {
    TheFakeDialog() = FakeDialog{};
    host = std::make_unique<qhost::FilterHost>(&PluginMain);
}

void PluginHostTest::ExpectCleanUnload() {
    host->Unload();
    unloadChecked = true;
    // Each accounting problem becomes a separate non-fatal failure, so every one of them is
    // reported.
    for (const std::string& p : host->accounting().problems()) ADD_FAILURE() << "host accounting: " << p;
}

void PluginHostTest::TearDown() {
    // Skips a second unload when the test has already checked it.
    if (!unloadChecked) ExpectCleanUnload();
    host.reset();
}
