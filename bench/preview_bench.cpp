// The live preview's costs, through the substitute host as the dialog
// meets them: one parameter change (the whole adjusted copy of a 640 x 700
// preview recomputed) at each of the engine's instruction-set levels, one
// pan step of 9 x 6 pixels at level 1 (the host's fetch of the new window
// included), and SetupProxy in fit mode on a 24-megapixel image at 8 and
// 16 bits (the whole image fetched and reduced).
//
// Run: build/linux/bin/preview_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "dialog/DoUI.h"
#include "document/document.h"
#include "engine/color_luts.h"
#include "engine/enhance_pixel.h"
#include "engine/enhance_rows.h"
#include "engine/internal_params.h"
#include "filter_host.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"
#include "plugin/plugin_handlers.h"
#include "preview/proxy_buffers.h"
#include "preview/proxy_pan.h"
#include "preview/proxy_render.h"

namespace {

std::function<void()> gInDialog;

// A smooth picture with fine texture, so that the engine sees varied
// colours and the reduction real averaging.
qhost::Document MakePicture(int32_t width, int32_t height, int depth) {
    qhost::ImageBuffer image = qhost::MakeImageBuffer(width, height, depth, qhost::ColorModel::RGB);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image.row(y);
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double base = (c == 0 ? double(x) / width : c == 1 ? double(y) / height
                                                                         : double(x + y) / (width + height));
                double v = base * 0.85 + double(noise >> 24) / 255.0 * 0.15;
                const size_t i = size_t(x) * 3 + size_t(c);
                if (depth == 8) {
                    row[i] = uint8_t(v * 255.0);
                } else {
                    const uint16_t s = uint16_t(v * 32768.0);
                    std::memcpy(row + i * 2, &s, 2);
                }
            }
    }
    return qhost::MakeDocument(std::move(image));
}

// Runs body inside the dialog of a Start call on doc, with the preview
// set up at level for a 640 x 700 allotted area.
void InDialog(qhost::Document& doc, int32_t level, const std::function<void()>& body) {
    qhost::HostSettings settings;
    settings.restoreOnFailure = false;
    qhost::FilterHost host(&PluginMain, settings);
    gInDialog = [&] {
        pData = proxyData{};
        pData.allotedWidth = 640;
        pData.allotedHeight = 700;
        pData.zoomLevel = level;
        createColorspaceLUTs();
        body();
        unSetupProxy();
    };
    host.Run(doc);
    gInDialog = nullptr;
}

const ParameterValues kGradeA = {{1.2, 8.0, 0.6, 1.4, 0.5, 0.2126, 0.7152, 0.0722}};
const ParameterValues kGradeB = {{0.9, -4.0, 0.4, 0.7, 0.8, 0.2126, 0.7152, 0.0722}};

// Argument: the engine's instruction-set level (0 scalar, 1 baseline,
// 2 AVX2, 3 AVX-512); levels the processor lacks are skipped.
void BM_ParameterChange(benchmark::State& state) {
    const SimdLevel level = SimdLevel(state.range(0));
    const SimdLevel previous = activeSimdLevel();
    if (!setSimdLevel(level)) {
        state.SkipWithError("instruction set not supported here");
        return;
    }
    state.SetLabel(simdLevelName(level));
    qhost::Document doc = MakePicture(2000, 1500, 8);
    InDialog(doc, 1, [&] {
        SetupProxy();
        if (pData.proxyWidth != 640 || pData.proxyHeight != 700)
            state.SkipWithError("unexpected preview size");
        bool flip = false;
        for (auto _ : state) {
            // A slider move: new values, then the whole adjusted copy.
            gParams->values = flip ? kGradeA : kGradeB;
            flip = !flip;
            updateModifiedProxyBuffer(enhancePixelUint8, calcInternalFilterParams);
            benchmark::DoNotOptimize(pData.modBuffer[0]);
        }
        state.counters["pixels"] = double(pData.planeSize);
    });
    setSimdLevel(previous);
}
BENCHMARK(BM_ParameterChange)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_PanStep(benchmark::State& state) {
    state.SetLabel(simdLevelName(activeSimdLevel()));
    qhost::Document doc = MakePicture(2000, 1500, 8);
    InDialog(doc, 1, [&] {
        gParams->values = kGradeA;
        SetupProxy();
        updateModifiedProxyBuffer(enhancePixelUint8, calcInternalFilterParams);
        int32_t dh = 9, dv = 6;
        for (auto _ : state) {
            const int32_t h = pData.offsetH, v = pData.offsetV;
            proxySlide(dh, dv, enhancePixelUint8);
            // Bounce off the edges so that every step moves the view.
            if (pData.offsetH == h) dh = -dh;
            if (pData.offsetV == v) dv = -dv;
            if (*gResult != 0) state.SkipWithError("host error while panning");
        }
    });
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond);

void BM_SetupProxyFitMode24MP(benchmark::State& state) {
    const int depth = int(state.range(0));
    qhost::Document doc = MakePicture(6000, 4000, depth);
    InDialog(doc, 0, [&] {
        for (auto _ : state) {
            SetupProxy();
            benchmark::DoNotOptimize(pData.origBuffer);
        }
        if (pData.proxyWidth != 640) state.SkipWithError("unexpected preview size");
    });
}
BENCHMARK(BM_SetupProxyFitMode24MP)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

// The dialog of this program runs the benchmark; it has no About box.
bool DoUI() {
    if (gInDialog) gInDialog();
    return false;
}

void DoAbout() {}

BENCHMARK_MAIN();
