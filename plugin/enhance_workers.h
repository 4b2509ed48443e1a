// Worker threads that share the rows of a rectangle with the host's
// thread. They are started for one filtering run, or for the dialog whose
// preview they help recompute, and stopped at its end, so no thread of the
// plug-in outlives the host's call. They never call the host: every host
// callback stays on the host's thread, which takes its own share of the
// rows and returns only when all rows are done.
//
// The workers run with the floating-point control state (rounding,
// flush-to-zero, denormals-are-zero) of the thread that hands out the
// work, so a worker computes the very bits the host's thread would.
#pragma once

#include <cstdint>

// Starts the workers for `threads` threads in all, the caller's thread
// included; 0 takes the count from the environment variable
// QUILLANTRIX_THREADS or else the number of processors. Workers already
// running are stopped first. Returns the number of threads that will share
// the work (1 when no worker could be started).
int startEnhanceWorkers(int threads = 0);
void stopEnhanceWorkers();

// Threads sharing the work: the running workers plus the caller's thread.
int enhanceWorkerThreads();

// The thread count startEnhanceWorkers(0) would use.
int defaultEnhanceThreads();

// Runs work(context, first, last) over the items [0, count) in chunks of at
// most `grain` items, on the calling thread and the workers, and returns
// when every chunk is done. Without workers, or with a single chunk, it
// all runs on the calling thread. Not reentrant: one caller at a time.
typedef void (*EnhanceWorkFn)(void* context, int32_t first, int32_t last);
void runEnhanceWork(EnhanceWorkFn work, void* context, int32_t count, int32_t grain);

// Workers for the length of a scope (a filtering run, or the dialog whose
// preview recomputes with them), stopped on every way out. A small image
// is not worth starting them for.
struct EnhanceWorkersForRun {
    static constexpr int64_t kMinimumPixelsForWorkers = 65536;
    explicit EnhanceWorkersForRun(int64_t pixels) {
        if (pixels >= kMinimumPixelsForWorkers) startEnhanceWorkers();
    }
    ~EnhanceWorkersForRun() { stopEnhanceWorkers(); }
    EnhanceWorkersForRun(const EnhanceWorkersForRun&) = delete;
    EnhanceWorkersForRun& operator=(const EnhanceWorkersForRun&) = delete;
};
