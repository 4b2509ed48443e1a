// The worker threads of a filtering run. One job at a time: the host's
// thread publishes it, every thread (the host's included) claims chunks
// with an atomic counter until none is left, and the host's thread waits
// until the workers that joined have finished theirs. A worker that wakes
// after the last chunk was claimed does not join. Between jobs a worker
// spins briefly, since the next tile usually follows within microseconds,
// and then sleeps.
#include "enhance_workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <xmmintrin.h>
#define QUILLANTRIX_HAVE_MXCSR 1
#endif

namespace {

constexpr int kMaxThreads = 64;
// Between two tiles the host's thread talks to the host (tens of
// microseconds); a worker that spins that long is awake for the next tile.
constexpr auto kWorkerSpin = std::chrono::microseconds(60);
// The host's thread waits this long for the last chunk of the workers
// before it sleeps.
constexpr auto kCallerSpin = std::chrono::microseconds(30);

unsigned CurrentFloatState() {
#ifdef QUILLANTRIX_HAVE_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

void SetFloatState(unsigned state) {
#ifdef QUILLANTRIX_HAVE_MXCSR
    _mm_setcsr(state);
#else
    (void)state;
#endif
}

inline void CpuRelax() {
#ifdef QUILLANTRIX_HAVE_MXCSR
    _mm_pause();
#endif
}

struct Job {
    EnhanceWorkFn work = nullptr;
    void* context = nullptr;
    int32_t count = 0;
    int32_t grain = 1;
    int32_t chunks = 0;
    unsigned floatState = 0;
};

// Claims chunks of the job until none is left.
void DrainJob(const Job& job, std::atomic<int32_t>& nextChunk) {
    for (;;) {
        const int32_t chunk = nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= job.chunks) return;
        const int32_t first = chunk * job.grain;
        const int32_t last = (job.count - first > job.grain) ? first + job.grain : job.count;
        job.work(job.context, first, last);
    }
}

struct WorkerPool {
    std::mutex mutex;
    std::condition_variable wake;      // a new job, or stop
    std::condition_variable finished;  // the last joined worker is done
    std::atomic<uint64_t> generation{0};
    std::atomic<int32_t> nextChunk{0};
    Job job;            // written under the mutex, between jobs
    // Workers inside the current job: raised under the mutex (after the
    // check that chunks are left), lowered when a worker is done.
    std::atomic<int> running{0};
    int sleepers = 0;   // workers waiting on `wake`, under the mutex
    bool stop = false;  // under the mutex
    std::vector<std::thread> threads;

    void WorkerLoop() {
        // The generation the pool was made with: a job published before
        // this thread got going is still new to it.
        uint64_t seen = 0;
        for (;;) {
            const auto spinUntil = std::chrono::steady_clock::now() + kWorkerSpin;
            for (int i = 0; generation.load(std::memory_order_acquire) == seen; ++i) {
                if ((i & 63) == 63 && std::chrono::steady_clock::now() > spinUntil) break;
                CpuRelax();
            }
            std::unique_lock<std::mutex> lock(mutex);
            if (!stop && generation.load(std::memory_order_relaxed) == seen) {
                ++sleepers;
                wake.wait(lock, [&] { return stop || generation.load(std::memory_order_relaxed) != seen; });
                --sleepers;
            }
            if (stop) return;
            seen = generation.load(std::memory_order_relaxed);
            if (nextChunk.load(std::memory_order_relaxed) >= job.chunks) continue;  // all claimed
            const Job mine = job;
            running.fetch_add(1, std::memory_order_relaxed);
            lock.unlock();

            SetFloatState(mine.floatState);
            DrainJob(mine, nextChunk);

            if (running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                lock.lock();
                finished.notify_one();
            }
        }
    }

    void Run(const Job& newJob) {
        bool anyoneSleeping;
        {
            std::lock_guard<std::mutex> lock(mutex);
            job = newJob;
            nextChunk.store(0, std::memory_order_relaxed);
            generation.fetch_add(1, std::memory_order_release);
            anyoneSleeping = sleepers > 0;
        }
        if (anyoneSleeping) wake.notify_all();
        DrainJob(newJob, nextChunk);
        // Every chunk is claimed; wait for the workers that took some. The
        // final check is made under the mutex, so a worker that has not
        // joined by then sees that no chunk is left and stays out.
        const auto spinUntil = std::chrono::steady_clock::now() + kCallerSpin;
        for (int i = 0; running.load(std::memory_order_acquire) != 0; ++i) {
            if ((i & 63) == 63 && std::chrono::steady_clock::now() > spinUntil) break;
            CpuRelax();
        }
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return running.load(std::memory_order_acquire) == 0; });
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
        threads.clear();
    }
};

// The pool of the running filtering run, if any.
std::unique_ptr<WorkerPool> gWorkerPool;

}  // namespace

int defaultEnhanceThreads() {
    if (const char* env = std::getenv("QUILLANTRIX_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && n >= 1) return n > kMaxThreads ? kMaxThreads : int(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    if (n == 0) return 1;
    return n > unsigned(kMaxThreads) ? kMaxThreads : int(n);
}

int startEnhanceWorkers(int threads) {
    stopEnhanceWorkers();
    if (threads <= 0) threads = defaultEnhanceThreads();
    if (threads > kMaxThreads) threads = kMaxThreads;
    if (threads <= 1) return 1;
    std::unique_ptr<WorkerPool> pool(new WorkerPool);
    try {
        pool->threads.reserve(size_t(threads - 1));
        for (int i = 1; i < threads; ++i)
            pool->threads.emplace_back([p = pool.get()] { p->WorkerLoop(); });
    } catch (const std::exception&) {
        // Fewer threads than asked for (or none): the work still gets done.
    }
    if (pool->threads.empty()) return 1;
    gWorkerPool = std::move(pool);
    return enhanceWorkerThreads();
}

void stopEnhanceWorkers() {
    if (!gWorkerPool) return;
    gWorkerPool->Stop();
    gWorkerPool.reset();
}

int enhanceWorkerThreads() { return gWorkerPool ? int(gWorkerPool->threads.size()) + 1 : 1; }

void runEnhanceWork(EnhanceWorkFn work, void* context, int32_t count, int32_t grain) {
    if (work == nullptr || count <= 0) return;
    if (grain < 1) grain = 1;
    if (!gWorkerPool || count <= grain) {
        work(context, 0, count);
        return;
    }
    Job job;
    job.work = work;
    job.context = context;
    job.count = count;
    job.grain = grain;
    job.chunks = int32_t((int64_t(count) + grain - 1) / grain);
    job.floatState = CurrentFloatState();
    gWorkerPool->Run(job);
}
