// The row functions on a 24-megapixel image (6000 x 4000) made from a
// sample photograph: per depth (8, 16, 32 bits), path (fast: saturation 1;
// full: saturation 1.4, compensation 1), instruction-set level and thread
// count. "Rows" processes the image row by row into a second buffer, the
// rows shared between the threads; "Tiles" walks it in place in 256 x 256
// tiles through enhanceRectangle, as the plug-in does with a host's tiles.
// The preview case runs the planar 8-bit rows over a 640 x 700 buffer.
//
// Run: build/linux/bin/rows_bench [--benchmark_filter=...]
// Levels the processor lacks are skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_buffer_host.h"
#include "bench_png.h"
#include "engine/color_luts.h"
#include "engine/enhance_rows.h"
#include "engine/internal_params.h"
#include "plugin/enhance_rectangle.h"
#include "plugin/enhance_workers.h"
#include "plugin/host_result_codes.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// 6000 × 4000 = 24,000,000 pixels, also the per-iteration count behind the rate counter.
constexpr size_t kPixels = size_t(kWidth) * kHeight;

// Brightness 1.1 and contrast 6 are the same on both paths; only saturation differs, 1.0 against
// 1.4.
void deriveFor(bool fullPath) {
    gParams->values = DefaultGUI;
    gParams->values.at(kBrightness) = 1.1;
    gParams->values.at(kContrast) = 6.0;
    gParams->values.at(kSaturation) = fullPath ? 1.4 : 1.0;
    gParams->values.at(kLuminanceComp) = 1.0;
    calcInternalFilterParams();
}

// ---- the image ----

// The photograph in mirrored tiles, at the requested depth (RGB, or the
// first channel alone for one plane), made on first use.
const std::vector<unsigned char>& image(int depth, int planes) {
    // Images live for the whole run in a map keyed by depth × 10 + planes, e.g. 163 for 16-bit RGB
    // and 81 for one 8-bit plane. std::map keeps returned references valid as later entries are
    // added.
    static std::map<int, std::vector<unsigned char>> made;
    const int key = depth * 10 + planes;
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    // The photograph is read once, on the first image request, and shared by all depths.
    static std::vector<uint8_t> photo;
    static int pw = 0, ph = 0;
    if (photo.empty()) photo = readPngRgb8(QUILLANTRIX_SAMPLE_IMAGE, pw, ph);
    // Size in bytes is pixels × planes × bytes per sample, e.g. 24,000,000 × 3 × 2 = 144,000,000
    // for 16-bit RGB.
    std::vector<unsigned char> out(kPixels * size_t(planes) * size_t(depth / 8));
    for (int y = 0; y < kHeight; ++y) {
        int sy = y % ph;
        // Odd tile rows are flipped, so neighbouring tiles meet mirror to mirror. With a 400-row
        // photograph, y = 402 lies in tile 1 and reads row 399 − 2 = 397.
        if ((y / ph) % 2) sy = ph - 1 - sy;
        for (int x = 0; x < kWidth; ++x) {
            int sx = x % pw;
            if ((x / pw) % 2) sx = pw - 1 - sx;
            for (int c = 0; c < planes; ++c) {
                // With one plane, c only takes the value 0, so the red channel alone is used.
                const unsigned v = photo[(size_t(sy) * pw + sx) * 3 + c];
                const size_t i = (size_t(y) * kWidth + x) * size_t(planes) + size_t(c);
                if (depth == 8) {
                    out[i] = uint8_t(v);
                } else if (depth == 16) {
                    // Adding 127 before dividing rounds to nearest: 255 gives 32768, and 128 gives
                    // (4194304 + 127) / 255 = 16448.
                    const uint16_t s = uint16_t((v * 32768u + 127u) / 255u);
                    std::memcpy(&out[i * 2], &s, 2);
                } else {
                    const double g = v / 255.0;
                    // Float samples are linear light from the standard sRGB decoding curve.
                    const float f = float(g <= 0.04045 ? g / 12.92 : std::pow((g + 0.055) / 1.055, 2.4));
                    std::memcpy(&out[i * 4], &f, 4);
                }
            }
        }
    }
    // Stored under key and returned by reference into the map, like the cached path above.
    return made[key] = std::move(out);
}

// The shape shared by the row functions: source row, destination row, pixel count.
typedef void (*RowFn)(const void*, void*, size_t);

// Three planes select the interleaved RGB functions and any other count the gray ones. A depth
// other than 8 or 16 falls through to the 32-bit function.
RowFn rowFunction(const EnhanceRowFunctions& f, int depth, int planes) {
    if (planes == 3) return depth == 8 ? f.rgb8 : depth == 16 ? f.rgb16 : f.rgb32;
    return depth == 8 ? f.gray8 : depth == 16 ? f.gray16 : f.gray32;
}

// Context handed by pointer through runEnhanceWork to each range call; rowBytes is the stride
// between consecutive rows in both buffers.
struct RowsJob {
    RowFn fn;
    const unsigned char* src;
    unsigned char* dst;
    size_t rowBytes;
};

// Handles rows from first up to but not including last, each of kWidth pixels, at the same offset
// in source and destination.
void rowsRange(void* context, int32_t first, int32_t last) {
    const RowsJob& job = *static_cast<const RowsJob*>(context);
    for (int32_t y = first; y < last; ++y)
        job.fn(job.src + size_t(y) * job.rowBytes, job.dst + size_t(y) * job.rowBytes, kWidth);
}

// Arguments: level, depth, full path (0/1), threads, planes.
bool setUpCase(benchmark::State& state, SimdLevel& level) {
    // state.range indices: 0 level, 1 depth, 2 full path, 3 threads, 4 planes.
    level = SimdLevel(state.range(0));
    // Checked before setSimdLevel, so an unsupported level is reported as skipped rather than
    // timed.
    if (!simdLevelSupported(level)) {
        state.SkipWithError("level not supported by this processor");
        return false;
    }
    setSimdLevel(level);
    deriveFor(state.range(2) != 0);
    const int threads = int(state.range(3));
    // A short count of started workers skips the case instead of timing it with fewer threads than
    // requested.
    if (startEnhanceWorkers(threads) != threads) {
        state.SkipWithError("could not start the worker threads");
        return false;
    }
    return true;
}

// Called after the loop, so iterations() holds the final count that the rate counter divides by
// elapsed time.
void label(benchmark::State& state, SimdLevel level) {
    state.SetLabel(std::string(simdLevelName(level)) + ", " + std::to_string(state.range(1)) + "-bit, " +
                   (state.range(2) ? "full" : "fast") + ", " + std::to_string(state.range(3)) + " thread(s)" +
                   (state.range(4) == 1 ? ", one plane" : ""));
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kPixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Rows(benchmark::State& state) {
    SimdLevel level;
    if (!setUpCase(state, level)) return;
    const int depth = int(state.range(1)), planes = int(state.range(4));
    // Fetched before the timed loop, so building an image on first use never counts toward a case.
    const std::vector<unsigned char>& src = image(depth, planes);
    std::vector<unsigned char> dst(src.size());
    // The stride covers a full image row, e.g. 6000 × 3 × 4 = 72,000 bytes for 32-bit RGB.
    RowsJob job{rowFunction(enhanceRowFunctions(), depth, planes), src.data(), dst.data(),
                size_t(kWidth) * size_t(planes) * size_t(depth / 8)};
    for (auto _ : state) {
        // All kHeight rows go to the workers as range calls. Real time is used, so the measurement
        // covers every thread's share.
        runEnhanceWork(rowsRange, &job, kHeight, 16);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Workers are stopped after each case, so the next case starts exactly the count it asks for.
    stopEnhanceWorkers();
    label(state, level);
}

void BM_Tiles(benchmark::State& state) {
    SimdLevel level;
    if (!setUpCase(state, level)) return;
    const int depth = int(state.range(1)), planes = int(state.range(4));
    const std::vector<unsigned char>& src = image(depth, planes);
    std::vector<unsigned char> work(src.size());
    const int32_t rowBytes = int32_t(size_t(kWidth) * size_t(planes) * size_t(depth / 8));
    const size_t pixelBytes = size_t(planes) * size_t(depth / 8);
    for (auto _ : state) {
        // Processing is in place, so later iterations would otherwise see already-enhanced pixels;
        // the untimed copy restores the original each time.
        state.PauseTiming();
        std::memcpy(work.data(), src.data(), src.size());
        state.ResumeTiming();
        // 6000 = 23 × 256 + 112 and 4000 = 15 × 256 + 160, so std::min clamps the last tile column
        // to 112 wide and the last tile row to 160 tall.
        for (int top = 0; top < kHeight; top += 256)
            for (int left = 0; left < kWidth; left += 256) {
                const VRect tile{top, left, std::min(top + 256, kHeight), std::min(left + 256, kWidth)};
                // data points at the tile's top-left sample, while rowBytes keeps the full image
                // stride.
                unsigned char* data = work.data() + size_t(top) * size_t(rowBytes) + size_t(left) * pixelBytes;
                if (planes == 3)
                    enhanceRectangle(data, rowBytes, nullptr, 0, tile, int16_t(depth));
                else
                    enhanceRectangle_SinglePlane(data, rowBytes, nullptr, 0, tile, int16_t(depth));
            }
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    stopEnhanceWorkers();
    label(state, level);
}

// The floor under BM_Rows: the same rows merely copied from source to
// destination on the same threads, so the memory traffic alone. Arguments:
// depth, threads.
void copyRange(void* context, int32_t first, int32_t last) {
    // The rows of a range are contiguous in both buffers, so one memcpy copies them all.
    const RowsJob& job = *static_cast<const RowsJob*>(context);
    std::memcpy(job.dst + size_t(first) * job.rowBytes, job.src + size_t(first) * job.rowBytes,
                size_t(last - first) * job.rowBytes);
}

void BM_CopyReference(benchmark::State& state) {
    const int depth = int(state.range(0)), threads = int(state.range(1));
    if (startEnhanceWorkers(threads) != threads) {
        state.SkipWithError("could not start the worker threads");
        return;
    }
    const std::vector<unsigned char>& src = image(depth, 3);
    std::vector<unsigned char> dst(src.size());
    // copyRange never calls fn, so it is left null.
    RowsJob job{nullptr, src.data(), dst.data(), size_t(kWidth) * 3 * size_t(depth / 8)};
    for (auto _ : state) {
        runEnhanceWork(copyRange, &job, kHeight, 16);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    stopEnhanceWorkers();
    state.SetLabel("copy only, " + std::to_string(depth) + "-bit, " + std::to_string(threads) + " thread(s)");
}

// The preview: planar 8-bit rows over 640 x 700, on the calling thread.
void BM_PreviewPlanar(benchmark::State& state) {
    // range(0) is the level and range(1) the path.
    const SimdLevel level = SimdLevel(state.range(0));
    if (!simdLevelSupported(level)) {
        state.SkipWithError("level not supported by this processor");
        return;
    }
    setSimdLevel(level);
    deriveFor(state.range(1) != 0);
    constexpr int w = 640, h = 700;
    const std::vector<unsigned char>& rgb = image(8, 3);
    std::vector<unsigned char> planes(size_t(w) * h * 3), out(planes.size());
    // Copies the top-left 640 × 700 of the 8-bit RGB image into three consecutive planes, plane c
    // starting at c × w × h.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                planes[size_t(c) * w * h + size_t(y) * w + x] = rgb[(size_t(y) * kWidth + x) * 3 + c];
    const EnhanceRowFunctions& f = enhanceRowFunctions();
    for (auto _ : state) {
        for (int y = 0; y < h; ++y) {
            const size_t at = size_t(y) * w;
            // For each row, one pointer into each plane at the same row offset.
            const unsigned char* s[3] = {&planes[at], &planes[size_t(w) * h + at], &planes[2 * size_t(w) * h + at]};
            unsigned char* d[3] = {&out[at], &out[size_t(w) * h + at], &out[2 * size_t(w) * h + at]};
            // One call per row on the calling thread; no workers are involved.
            f.planar8(s, d, w);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(simdLevelName(level)) + (state.range(1) ? ", full" : ", fast"));
}

// 4 levels × 3 depths × 2 paths × 2 thread counts give 48 RGB cases. Three one-plane cases are
// added at level 3, full path, two threads.
void rowsArguments(benchmark::internal::Benchmark* b) {
    for (int level = 0; level <= 3; ++level)
        for (int depth : {8, 16, 32})
            for (int full : {0, 1})
                for (int threads : {1, 2}) b->Args({level, depth, full, threads, 3});
    for (int depth : {8, 16, 32}) b->Args({3, depth, 1, 2, 1});  // one plane, best level
}

// 3 levels × 3 depths × 2 paths × 2 thread counts = 36 cases; level 1 is left out of the tile
// runs.
void tilesArguments(benchmark::internal::Benchmark* b) {
    for (int level : {0, 2, 3})
        for (int depth : {8, 16, 32})
            for (int full : {0, 1})
                for (int threads : {1, 2}) b->Args({level, depth, full, threads, 3});
}

// Real time is used because the work runs on worker threads, whose time the main thread's CPU
// clock would miss.
BENCHMARK(BM_Rows)->Apply(rowsArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyReference)
    ->ArgsProduct({{8, 16, 32}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Tiles)->Apply(tilesArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
// 4 levels × 2 paths = 8 cases.
BENCHMARK(BM_PreviewPlanar)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Globals and tables are set up once before any case; each case then derives its own
    // parameters.
    if (!InstallBenchEngine()) {
        std::fprintf(stderr, "rows_bench: no colour-space tables\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Frees the colour-space tables that InstallBenchEngine created.
    deleteColorspaceLUTs();
    return 0;
}
