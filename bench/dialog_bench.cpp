// From a slider notification to the adjusted preview buffer being ready,
// through the dialog's shared logic as the Windows dialog procedure calls
// it (the platform's drawing excluded: the logic only marks the preview
// for painting), for a 640 x 700 preview of 8-, 16- and 32-bit images.
//
// Run: build/linux/bin/dialog_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <map>

#include "dialog/DoUI.h"
#include "dialog/dialog_commands.h"
#include "dialog/dialog_lifecycle.h"
#include "dialog/dialog_platform.h"
#include "document/document.h"
#include "engine/color_luts.h"
#include "filter_host.h"
#include "plugin/plugin_globals.h"
#include "plugin/plugin_handlers.h"
#include "preview/proxy_data.h"
#include "preview/proxy_display.h"

namespace {

std::function<void()> gInDialog;

// The least a Windows dialog does for the logic: controls that keep their
// state, a preview area of 640 x 700, nothing drawn.
class QuietWindow : public DialogWindow {
public:
    PlatformBuild build() const override { return platformWindows; }
    VRect previewArea() override { return area_; }
    void setPreviewArea(const VRect& area) override { area_ = area; }
    VPoint screenOrigin() override { return VPoint{0, 0}; }
    ProxySize windowSize() override { return ProxySize{900, 800}; }
    ProxySize clientSize() override { return ProxySize{884, 761}; }
    ProxySize screenSize() override { return ProxySize{1920, 1080}; }
    int32_t showOriginalValue() override { return 0; }
    void setShowOriginalValue(int32_t) override {}
    void setSliderRange(int16_t, int32_t, int32_t) override {}
    void setSliderPosition(int16_t id, int32_t position) override { positions[id] = position; }
    int32_t sliderPosition(int16_t id) override { return positions[id]; }
    int32_t setFieldText(int16_t id, const std::string& text) override {
        texts[id] = text;
        return 0;
    }
    std::string fieldText(int16_t id) override { return texts[id]; }
    void setCheckBox(int16_t, bool) override {}
    void endDialog(int32_t) override {}
    void saveSettings(const parameterStructure&) override {}
    void loadSettings(const parameterStructure&) override {}

    std::map<int16_t, int32_t> positions;
    std::map<int16_t, std::string> texts;

private:
    VRect area_ = {60, 240, 760, 880};
};

// A smooth picture with fine texture at the given depth.
qhost::Document MakePicture(int32_t width, int32_t height, int depth) {
    qhost::ImageBuffer image = qhost::MakeImageBuffer(width, height, depth, qhost::ColorModel::RGB);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image.row(y);
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double base = c == 0 ? double(x) / width : c == 1 ? double(y) / height
                                                                        : double(x + y) / (width + height);
                const double v = base * 0.85 + double(noise >> 24) / 255.0 * 0.15;
                const size_t i = size_t(x) * 3 + size_t(c);
                if (depth == 8) {
                    row[i] = uint8_t(v * 255.0);
                } else if (depth == 16) {
                    const uint16_t s = uint16_t(v * 32768.0);
                    std::memcpy(row + i * 2, &s, 2);
                } else {
                    const float f = float(v);
                    std::memcpy(row + i * 4, &f, 4);
                }
            }
    }
    return qhost::MakeDocument(std::move(image));
}

// Argument: the image's bits per channel.
void BM_SliderToAdjustedPreview(benchmark::State& state) {
    const int depth = int(state.range(0));
    qhost::Document doc = MakePicture(2000, 1500, depth);
    qhost::HostSettings settings;
    settings.restoreOnFailure = false;
    qhost::FilterHost host(&PluginMain, settings);
    gInDialog = [&] {
        pData = proxyData{};
        pData.zoomLevel = 1;
        QuietWindow window;
        initDialogWin(window);
        if (pData.proxyWidth != 640 || pData.proxyHeight != 700) state.SkipWithError("unexpected preview size");
        bool flip = false;
        for (auto _ : state) {
            // The user drags the brightness slider; the trackbar notifies.
            window.positions[21] = flip ? 120 : 80;
            flip = !flip;
            processDialogNotifyWin(window, 21);
            benchmark::DoNotOptimize(pData.modBuffer[0]);
        }
        state.counters["pixels"] = double(pData.planeSize);
        processDialogCommandWin(window, 2, 0);
    };
    host.Run(doc);
    gInDialog = nullptr;
}
BENCHMARK(BM_SliderToAdjustedPreview)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

// The dialog of this program runs the benchmark; it has no About box.
bool DoUI() {
    if (gInDialog) gInDialog();
    return false;
}

void DoAbout() {}

BENCHMARK_MAIN();
