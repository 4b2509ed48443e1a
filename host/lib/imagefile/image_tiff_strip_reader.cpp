#include "imagefile/image_tiff_strip_reader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

namespace qhost {

namespace {

constexpr size_t kMaxThreads = 4;
// Below this a second thread costs more than it saves.
constexpr uint64_t kBytesPerThread = uint64_t(8) << 20;

// Reads up to `bytes` at `offset`: the count read, 0 at the end of the file,
// -1 on an error.
int64_t ReadAt(int fd, uint8_t* to, size_t bytes, uint64_t offset) {
#if defined(_WIN32)
    // libtiff's descriptor on Windows is the file's handle. A read at an
    // offset moves its position (pread does not), which libtiff sets anew
    // before each of its own reads.
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(HANDLE(intptr_t(fd)), to, DWORD(std::min<size_t>(bytes, size_t(1) << 30)), &got, &at)) return -1;
    return int64_t(got);
#else
    for (;;) {
        const ssize_t got = pread(fd, to, bytes, off_t(offset));
        if (got >= 0 || errno != EINTR) return int64_t(got);
    }
#endif
}

bool ReadFully(int fd, uint8_t* to, size_t bytes, uint64_t offset) {
    while (bytes > 0) {
        const int64_t got = ReadAt(fd, to, bytes, offset);
        if (got <= 0) return false;
        to += got;
        bytes -= size_t(got);
        offset += uint64_t(got);
    }
    return true;
}

}  // namespace

int64_t ReadStripsInParallel(int fd, const std::vector<StripRead>& strips,
                             const std::function<void(uint8_t*, size_t)>& convert) {
    uint64_t total = 0;
    for (const StripRead& s : strips) total += s.bytes;
    const size_t byProcessors = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), kMaxThreads);
    const size_t bySize = size_t(std::max<uint64_t>(1, std::min<uint64_t>(total / kBytesPerThread, strips.size())));
    const size_t threads = std::min(byProcessors, bySize);

    std::atomic<int64_t> firstFailure{-1};
    auto readRun = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            // Strips after a failure are of no use.
            const int64_t failed = firstFailure.load(std::memory_order_relaxed);
            if (failed >= 0 && int64_t(i) > failed) return;
            const StripRead& s = strips[i];
            if (!ReadFully(fd, s.destination, s.bytes, s.offset)) {
                int64_t expected = firstFailure.load();
                while ((expected < 0 || int64_t(i) < expected) &&
                       !firstFailure.compare_exchange_weak(expected, int64_t(i))) {
                }
                return;
            }
            if (convert) convert(s.destination, s.bytes);
        }
    };

    std::vector<std::thread> helpers;
    const size_t perThread = (strips.size() + threads - 1) / threads;
    try {
        for (size_t t = 1; t < threads; ++t) {
            const size_t begin = std::min(strips.size(), t * perThread);
            const size_t end = std::min(strips.size(), begin + perThread);
            helpers.emplace_back(readRun, begin, end);
        }
    } catch (const std::system_error&) {
        // No thread to be had: the runs not started are read here below.
    }
    const size_t covered = (helpers.size() + 1) * perThread;
    readRun(0, std::min(strips.size(), perThread));
    for (std::thread& h : helpers) h.join();
    if (covered < strips.size()) readRun(covered, strips.size());
    return firstFailure.load();
}

}  // namespace qhost
