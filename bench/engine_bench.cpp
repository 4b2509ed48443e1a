// Engine throughput: the three pixel functions over a 4-megapixel image
// tiled from a real photograph, on the fast path (saturation 1.0) and the
// full path (saturation 1.4, compensation 1.0), plus the cost of one
// parameter derivation and of one colour-space table creation.
//
// The image is resources/samples/coffee.png unless QUILLANTRIX_BENCH_IMAGE
// names another 8-bit PNG.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_buffer_host.h"
#include "bench_png.h"
#include "engine/color_luts.h"
#include "engine/enhance_pixel.h"
#include "engine/internal_params.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 2000;  // 4.0 megapixels
// 2000 × 2000 = 4,000,000 pixels, the count every pixel loop and throughput counter uses; each
// buffer holds three samples per pixel.
constexpr size_t kPixels = size_t(kWidth) * kHeight;

void setUpHost() {
    if (!InstallBenchEngine()) throw std::runtime_error("no colour-space tables");
}

// Fast path: saturation 1.0. Full path: saturation 1.4, compensation 1.0.
void deriveFor(bool fullPath) {
    // Every value is reset first, so one case's settings never leak into the next through the
    // shared gParams.
    gParams->values = DefaultGUI;
    gParams->values.at(kSaturation) = fullPath ? 1.4 : 1.0;
    gParams->values.at(kLuminanceComp) = 1.0;
    calcInternalFilterParams();
}

// ---- the image ----

struct Images {
    // Three copies of the same tiled pixels as interleaved RGB, one for each sample type the
    // engine handles.
    std::vector<uint8_t> rgb8;
    std::vector<uint16_t> rgb16;
    std::vector<float> rgb32;
};

const Images& images() {
    // Built once on the first call and kept for the process. main calls it before any benchmark,
    // so the read and conversion are never timed and a bad file stops the run early.
    static const Images built = [] {
        const char* override = std::getenv("QUILLANTRIX_BENCH_IMAGE");
        const std::string path = override ? override : QUILLANTRIX_SAMPLE_IMAGE;
        int w = 0, h = 0;
        const std::vector<uint8_t> photo = readPngRgb8(path, w, h);
        Images im;
        // Plain repetition: with a photograph 500 pixels wide, x = 1203 reads column 203.
        im.rgb8.resize(kPixels * 3);
        // Tiled: the photograph repeats across and down the large image.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    im.rgb8[(size_t(y) * kWidth + x) * 3 + c] =
                        photo[(size_t(y % h) * w + (x % w)) * 3 + c];
        im.rgb16.resize(im.rgb8.size());
        im.rgb32.resize(im.rgb8.size());
        for (size_t i = 0; i < im.rgb8.size(); ++i) {
            const double g = im.rgb8[i] / 255.0;
            // 16-bit samples map 0..255 onto 0..32768, rounded: 255 gives 32768, and 128 gives
            // lround(16448.25) = 16448.
            im.rgb16[i] = uint16_t(std::lround(g * 32768.0));
            // Float samples are linear light from the standard sRGB decoding curve: 255 gives 1.0,
            // and 8-bit values up to 10 fall on the linear segment.
            im.rgb32[i] = float(g <= 0.04045 ? g / 12.92 : std::pow((g + 0.055) / 1.055, 2.4));
        }
        return im;
    }();
    return built;
}

// ---- benchmarks ----

template <typename T, void (*Enhance)(T&, T&, T&)>
void runOverImage(benchmark::State& state, const std::vector<T>& source) {
    // Argument 0 picks the fast path and any other value the full path. Parameters are derived
    // before the loop, so only pixel work is timed.
    deriveFor(state.range(0) != 0);
    // A separate output keeps the source unchanged, so every iteration enhances identical pixels.
    std::vector<T> target(source.size());
    for (auto _ : state) {
        const T* in = source.data();
        T* out = target.data();
        for (size_t p = 0; p < kPixels; ++p, in += 3, out += 3) {
            // Enhance changes its arguments in place through references, so the samples are copied
            // into locals and written back to the target.
            T r = in[0], g = in[1], b = in[2];
            Enhance(r, g, b);
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
        // Keeps the compiler from discarding stores to target, which nothing else reads.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
    // kIsRate divides by elapsed time, so this reports millions of pixels per second.
    state.counters["Mpixel"] =
        benchmark::Counter(double(kPixels) * double(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) ? "saturation 1.4, compensation 1.0" : "saturation 1.0");
}

void BM_EnhancePixelUint8(benchmark::State& state) {
    runOverImage<unsigned char, enhancePixelUint8>(state, images().rgb8);
}
void BM_EnhancePixelUint16(benchmark::State& state) {
    runOverImage<unsigned short, enhancePixelUint16>(state, images().rgb16);
}
void BM_EnhancePixelFloat(benchmark::State& state) {
    runOverImage<float, enhancePixelFloat>(state, images().rgb32);
}

void BM_CalcInternalFilterParams(benchmark::State& state) {
    gParams->values = DefaultGUI;
    gParams->values.at(kBrightness) = 1.3;
    gParams->values.at(kContrast) = 12.0;
    gParams->values.at(kSaturation) = 1.4;
    for (auto _ : state) {
        calcInternalFilterParams();
        // Marks the table as used, so the repeated derivation is not optimised away.
        benchmark::DoNotOptimize(sigmoidAndScaleLUT);
    }
}

void BM_CreateColorspaceLUTs(benchmark::State& state) {
    for (auto _ : state) {
        if (createColorspaceLUTs() != noErr) state.SkipWithError("no colour-space tables");
        benchmark::DoNotOptimize(cspacePtrLUT3);
        // The deletion is not timed, so each iteration measures one creation starting with no
        // tables present.
        state.PauseTiming();
        deleteColorspaceLUTs();
        state.ResumeTiming();
    }
    createColorspaceLUTs();  // the pixel benchmarks need them
}

// Each pixel benchmark runs twice: argument 0 for the fast path, 1 for the full path.
BENCHMARK(BM_EnhancePixelUint8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnhancePixelUint16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnhancePixelFloat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcInternalFilterParams)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateColorspaceLUTs)->Unit(benchmark::kMicrosecond);

}  // namespace

// Globals, tables and images are prepared before Initialize. Any failure prints its reason and
// returns 1 without running a benchmark.
int main(int argc, char** argv) {
    try {
        setUpHost();
        images();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Frees the colour-space tables still in place once every benchmark has finished.
    deleteColorspaceLUTs();
    return 0;
}
