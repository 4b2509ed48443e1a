// The rectangle walk shared between threads: the same image with 1, 2 and
// more threads and at every level, rows padded and misaligned; workers
// computing under the host thread's floating-point state; and whole runs
// through the substitute host at each level, forced baseline included,
// with every host callback on the host's thread.
#include <gtest/gtest.h>

#include <cstring>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine_reference.h"
#include "fake_dialog.h"
#include "host_fixture.h"
#include "plugin/enhance_rectangle.h"
#include "plugin/enhance_workers.h"
#include "plugin/host_result_codes.h"
#include "plugin/plugin_globals.h"
#include "row_engine.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
// Enables the floating-point state test, which needs _mm_getcsr and _mm_setcsr.
#define SPEEDTEST_HAVE_MXCSR 1
#endif

namespace speedtest {
namespace {

// One fixed set of parameters for the walk and host-run tests.
const ParameterValues kGrade = {{1.2, 8.0, 0.6, 1.4, 0.5, 0.2126, 0.7152, 0.0722}};

// Stops the workers when the test ends, whatever happens.
struct WorkersGuard {
    // Stopping in the destructor still runs when an ASSERT leaves the test early.
    ~WorkersGuard() { stopEnhanceWorkers(); }
};

struct Walk {
    int depth;
    int planes;  // 3 interleaved, or 1
    int32_t width, height;
    int32_t padding;  // bytes after each row; odd values misalign deep rows
};

// Example: 16-bit RGB gives 3 * 2 = 6 bytes.
size_t BytesPerPixel(const Walk& w) { return size_t(w.planes) * size_t(w.depth / 8); }

std::vector<unsigned char> MakeImage(const Walk& w, int32_t rowBytes, Random& rng) {
    // 64 spare bytes follow the last row. All bytes start random, and padding bytes stay random.
    std::vector<unsigned char> image(size_t(rowBytes) * size_t(w.height) + 64);
    for (unsigned char& b : image) b = (unsigned char)rng.next();
    if (w.depth == 32) {
        for (int32_t y = 0; y < w.height; ++y)
            for (int32_t x = 0; x < w.width * w.planes; ++x) {
                const float v = float(rng.below(1u << 20)) / float(1u << 20);
                std::memcpy(&image[size_t(y) * size_t(rowBytes) + size_t(x) * 4], &v, 4);
            }
    }
    return image;
}

// Each row through the per-pixel functions: the reference.
void ScalarWalk(const Walk& w, unsigned char* data, int32_t rowBytes) {
    typedef void (*RowFn)(const void*, void*, size_t);
    // The scalar row function is chosen by plane count and depth. Any depth other than 8 or 16 is
    // treated as 32.
    const RowFn fn = w.planes == 3 ? (w.depth == 8 ? enhanceRowsScalar.rgb8 : w.depth == 16 ? enhanceRowsScalar.rgb16 : enhanceRowsScalar.rgb32)
                                   : (w.depth == 8 ? enhanceRowsScalar.gray8 : w.depth == 16 ? enhanceRowsScalar.gray16 : enhanceRowsScalar.gray32);
    // Each row is processed in place, stepping by rowBytes so the padding is skipped.
    for (int32_t y = 0; y < w.height; ++y) fn(data + size_t(y) * size_t(rowBytes), data + size_t(y) * size_t(rowBytes), size_t(w.width));
}

void RectangleWalk(const Walk& w, unsigned char* data, int32_t rowBytes) {
    const VRect rect{5, 7, 5 + w.height, 7 + w.width};  // only the extent matters
    // Interleaved images go to enhanceRectangle and single-plane images to
    // enhanceRectangle_SinglePlane, with the depth passed as int16_t.
    if (w.planes == 3)
        enhanceRectangle(data, rowBytes, nullptr, 0, rect, int16_t(w.depth));
    else
        enhanceRectangle_SinglePlane(data, rowBytes, nullptr, 0, rect, int16_t(w.depth));
}

TEST(TileWalk, SameImageWithAnyNumberOfThreadsAtEveryLevel) {
    RowEngine engine;
    engine.derive(kGrade);
    LevelGuard levelGuard;
    WorkersGuard workersGuard;
    // Besides square images, the walks include odd padding, a 1-pixel-wide image 3000 rows tall, a
    // 5000 x 2 image and a 7 x 3 image with fewer rows than the largest thread count.
    const Walk walks[] = {
        {8, 3, 256, 256, 0},  {16, 3, 256, 256, 0}, {32, 3, 256, 256, 0}, {8, 3, 601, 97, 5},
        {16, 3, 333, 70, 3},  {32, 3, 129, 65, 7},  {8, 1, 256, 256, 0},  {16, 1, 257, 90, 1},
        {32, 1, 255, 33, 2},  {8, 3, 1, 3000, 2},   {16, 3, 5000, 2, 1},  {8, 3, 7, 3, 0},
    };
    // Scalar comes first, then each supported vector level.
    std::vector<SimdLevel> levels = {SimdLevel::scalar};
    for (SimdLevel l : VectorLevels()) levels.push_back(l);
    Random rng(3);
    for (const Walk& w : walks) {
        // Example: 16-bit RGB 333 pixels wide with padding 3 gives 333 * 6 + 3 = 2001 bytes per
        // row.
        const int32_t rowBytes = int32_t(size_t(w.width) * BytesPerPixel(w)) + w.padding;
        const std::vector<unsigned char> original = MakeImage(w, rowBytes, rng);
        std::vector<unsigned char> expected = original;
        // The reference is computed once per walk and must match every level and thread count.
        ScalarWalk(w, expected.data(), rowBytes);
        for (SimdLevel level : levels) {
            // VectorLevels lists only supported levels, and scalar is expected to be accepted, so
            // setting each level should succeed.
            ASSERT_TRUE(setSimdLevel(level));
            for (int threads : {1, 2, 3, 8}) {
                // Called again for each count without stopping first. The test expects each call
                // to report the count it asked for.
                EXPECT_EQ(startEnhanceWorkers(threads), threads);
                // A fresh copy of the original means each run starts from unprocessed pixels.
                std::vector<unsigned char> image = original;
                RectangleWalk(w, image.data(), rowBytes);
                ASSERT_TRUE(image == expected)
                    << w.depth << "-bit, " << w.planes << " plane(s), " << w.width << " x " << w.height
                    << " padding " << w.padding << ", " << simdLevelName(level) << ", " << threads << " threads";
            }
            stopEnhanceWorkers();
            // Once the workers stop, the count is expected to be 1.
            EXPECT_EQ(enhanceWorkerThreads(), 1);
        }
    }
}

TEST(TileWalk, WorkersShareTheRowsOfALargeRectangle) {
    WorkersGuard workersGuard;
    ASSERT_EQ(startEnhanceWorkers(4), 4);
    // Shared by every chunk callback through the void pointer, with the mutex guarding seen.
    struct Context {
        std::mutex mutex;
        std::set<std::thread::id> seen;
        std::chrono::steady_clock::time_point deadline;
    } context;
    // The deadline bounds the wait, so the test still ends if no second thread ever runs a chunk.
    context.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Each chunk waits (until a deadline) for a second thread to show up,
    // so the caller cannot finish every chunk alone while the workers are
    // still waking up; without working workers it waits out the deadline.
    runEnhanceWork(
        [](void* c, int32_t, int32_t) {
            auto* ctx = static_cast<Context*>(c);
            {
                std::lock_guard<std::mutex> lock(ctx->mutex);
                // The thread is recorded before waiting, so each thread that runs a chunk counts
                // toward the two needed.
                ctx->seen.insert(std::this_thread::get_id());
            }
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(ctx->mutex);
                    // A chunk finishes as soon as two distinct threads have been seen.
                    if (ctx->seen.size() > 1) return;
                }
                if (std::chrono::steady_clock::now() > ctx->deadline) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        &context, 64, 1);
    // More than one distinct thread id shows the chunks were shared.
    EXPECT_GT(context.seen.size(), 1u);
}

#ifdef SPEEDTEST_HAVE_MXCSR
// With flush-to-zero and denormals-are-zero set on the host's thread, the
// workers compute what that thread computes.
TEST(TileWalk, WorkersUseTheFloatingPointStateOfTheHostThread) {
    RowEngine engine;
    engine.derive(kGrade);
    WorkersGuard workersGuard;
    const Walk w{32, 3, 256, 256, 0};
    const int32_t rowBytes = int32_t(size_t(w.width) * BytesPerPixel(w));
    std::vector<unsigned char> original(size_t(rowBytes) * size_t(w.height));
    Random rng(5);
    // i steps by 4, so i % 8 == 0 picks every second sample. Those samples get denormal bits.
    for (size_t i = 0; i + 4 <= original.size(); i += 4) {
        // Denormals and tiny normals.
        uint32_t bits = (i % 8 == 0) ? (rng.next() & 0x007fffff) : (0x00800000u + (rng.next() & 0x0fffffff));
        std::memcpy(&original[i], &bits, 4);
    }
    std::vector<unsigned char> plain = original;
    // The plain result is computed under the default floating-point state.
    ScalarWalk(w, plain.data(), rowBytes);

    // The saved state is restored after each use, so later tests run under the default state.
    const unsigned saved = _mm_getcsr();
    const unsigned flushing = saved | 0x8040;  // flush to zero, denormals are zero
    _mm_setcsr(flushing);
    std::vector<unsigned char> expected = original;
    ScalarWalk(w, expected.data(), rowBytes);
    _mm_setcsr(saved);
    // If flushing changed nothing, the comparison below would prove nothing, so this checks the
    // input really depends on the state.
    ASSERT_FALSE(expected == plain) << "the image does not depend on the floating-point state";
    for (int threads : {2, 4}) {
        // Workers started before the host thread changes its state (new
        // threads may or may not inherit it, depending on the system).
        startEnhanceWorkers(threads);
        // The flag is set only after the workers have started, so they can match expected only if
        // the host thread's state is carried into their work.
        _mm_setcsr(flushing);
        std::vector<unsigned char> image = original;
        RectangleWalk(w, image.data(), rowBytes);
        // Restored before the check, so a failure does not leave the state changed.
        _mm_setcsr(saved);
        EXPECT_TRUE(image == expected) << threads << " threads";
    }
    // An explicit stop; WorkersGuard would also stop them on an early exit.
    stopEnhanceWorkers();
}
#endif

// ---- whole runs through the substitute host ----

class HostRunAtEveryLevel : public PluginHostTest {
protected:
    void SetUp() override {
        // The dialog answers OK and sets the parameters to kGrade while open, so each Run applies
        // kGrade.
        PluginHostTest::SetUp();
        TheFakeDialog().answerOK = true;
        TheFakeDialog().whileOpen = [] { gParams->values = kGrade; };
    }
    // Restores the level in force after each test in this fixture.
    LevelGuard levelGuard;
};

TEST_F(HostRunAtEveryLevel, ForcedBaselineAndEveryOtherLevelGiveTheEnginesImage) {
    std::vector<SimdLevel> levels = {SimdLevel::scalar};
    for (SimdLevel l : VectorLevels()) levels.push_back(l);
    // Baseline must come right after scalar, so the forced-baseline case runs every time.
    ASSERT_EQ(levels[1], SimdLevel::baseline);
    struct Case {
        qhost::ColorModel model;
        int depth;
    } cases[] = {{qhost::ColorModel::RGB, 8},  {qhost::ColorModel::RGB, 16}, {qhost::ColorModel::RGB, 32},
                 {qhost::ColorModel::Grey, 8}, {qhost::ColorModel::Grey, 16}, {qhost::ColorModel::Grey, 32}};
    for (const Case& c : cases) {
        const qhost::Document original = PatternDocument(700, 400, c.model, c.depth);
        qhost::Document expected = original;
        // The expected image comes from the engine applied directly with the host's buffers,
        // independent of any level.
        ApplyEngineDirectly(expected, kGrade, host->buffers());
        for (SimdLevel level : levels) {
            ASSERT_TRUE(setSimdLevel(level));
            // Each level starts from a fresh copy of the pattern.
            qhost::Document doc = original;
            ASSERT_EQ(host->Run(doc).result, noErr);
            EXPECT_TRUE(doc.image.pixels == expected.image.pixels)
                << c.depth << "-bit, " << (c.model == qhost::ColorModel::RGB ? "RGB" : "grey") << ", "
                << simdLevelName(level);
        }
    }
}

TEST_F(HostRunAtEveryLevel, EveryHostCallbackComesFromTheHostThread) {
    std::mutex mutex;
    std::set<std::thread::id> callers;
    size_t calls = 0;
    host->trace().setSink([&](const std::string&) {
        // Locked so that callbacks from any thread could be recorded without a race.
        std::lock_guard<std::mutex> lock(mutex);
        callers.insert(std::this_thread::get_id());
        ++calls;
    });
    qhost::Document doc = PatternDocument(1500, 900, qhost::ColorModel::RGB, 8);
    ASSERT_EQ(host->Run(doc).result, noErr);
    // More than 20 calls, so the single-thread check covers a real run.
    EXPECT_GT(calls, 20u);
    ASSERT_EQ(callers.size(), 1u);
    // The only caller must be the test's own thread, which is the host thread here.
    EXPECT_EQ(*callers.begin(), std::this_thread::get_id());
    EXPECT_EQ(enhanceWorkerThreads(), 1) << "no worker outlives the run";
}

TEST(SimdLevels, NamesAndForcing) {
    LevelGuard guard;
    for (SimdLevel l : {SimdLevel::scalar, SimdLevel::baseline, SimdLevel::avx2, SimdLevel::avx512}) {
        SimdLevel parsed;
        ASSERT_TRUE(parseSimdLevel(simdLevelName(l), parsed));
        EXPECT_EQ(parsed, l);
        // setSimdLevel reports whether the level was accepted, which must match
        // simdLevelSupported.
        EXPECT_EQ(setSimdLevel(l), simdLevelSupported(l));
        if (simdLevelSupported(l)) {
            EXPECT_EQ(activeSimdLevel(), l);
            EXPECT_EQ(&enhanceRowFunctions(), enhanceRowFunctionsFor(l));
        } else {
            // An unsupported level has no function table.
            EXPECT_EQ(enhanceRowFunctionsFor(l), nullptr);
        }
    }
    SimdLevel unused;
    // Parsing is case-sensitive, so "AVX2" is rejected.
    EXPECT_FALSE(parseSimdLevel("AVX2", unused));
    EXPECT_FALSE(parseSimdLevel("", unused));
    // Both the empty string and a null pointer must be rejected without crashing.
    EXPECT_FALSE(parseSimdLevel(nullptr, unused));
    EXPECT_TRUE(simdLevelSupported(SimdLevel::scalar));
    // The best level reported must always be one that can be set.
    EXPECT_TRUE(simdLevelSupported(bestSimdLevel()));
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_TRUE(simdLevelSupported(SimdLevel::baseline)) << "every x86-64 processor has SSE2";
#endif
}

}  // namespace
}  // namespace speedtest
