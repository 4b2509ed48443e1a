// 16-bit files keep their exact values where the filter changed nothing: a
// file value the host's 0..32768 range cannot tell from its neighbour is
// written back as it was, and a changed sample gets the nearest file value.
#include <gtest/gtest.h>

#include "imagefile/image_depth16.h"
#include "imagefile/image_io.h"
#include "imageio_fixture.h"
#include "photo_fixtures.h"

using namespace qhost;
using namespace imageio_test;

namespace {

class FileValues16Test : public ImageFileTest {};

TEST_F(FileValues16Test, UnchangedSamplesKeepTheirFileValuesInEveryFormat) {
    // Every file value from 0 to 65535 once, 3 samples to a pixel.
    std::vector<uint16_t> values(65536);
    for (size_t i = 0; i < values.size(); ++i) values[i] = uint16_t(i * 7919 % 65536);
    const std::string in = scratch.file("in.tif");
    MakeTiff16(in, 256, 256 / 3 + 1, [&] {
        std::vector<uint16_t> v(values);
        v.resize(256 * (256 / 3 + 1) * 3, 12345);
        return v;
    }());
    ImageFileExtras extras;
    ImageBuffer image = ReadImage(in, extras);
    ASSERT_EQ(extras.original16.size(), image.sampleCount());
    // The filter changed the first row only.
    uint16_t* samples = image.samples<uint16_t>();
    const size_t rowSamples = size_t(image.width) * 3;
    for (size_t i = 0; i < rowSamples; ++i) samples[i] = uint16_t((samples[i] + 1000) % 32769);

    for (const char* name : {"out.tif", "out.png", "out.ppm"}) {
        const std::string out = scratch.file(name);
        ImageWriteOptions options;
        options.original16 = &extras.original16;
        WriteImageAs(ImageFileFormatForPath(out), out, image, out, options);
        ImageFileExtras back;
        const ImageBuffer read = ReadImage(out, back);
        EXPECT_TRUE(SameImage(image, read)) << name;
        size_t changedRow = 0, elsewhere = 0;
        for (size_t i = 0; i < image.sampleCount(); ++i) {
            const uint16_t expected = i < rowSamples ? FileFromHost16(samples[i]) : extras.original16[i];
            if (back.original16[i] != expected) ++(i < rowSamples ? changedRow : elsewhere);
        }
        EXPECT_EQ(changedRow, 0u) << name;
        EXPECT_EQ(elsewhere, 0u) << name;
    }
}

}  // namespace
