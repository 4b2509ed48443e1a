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

#if defined(_WIN32)
// libtiff's descriptor on Windows is the file's handle. A read at an offset
// moves the handle's file position, which libtiff sets anew before each of
// its own reads.
bool ReadFully(int fd, uint8_t* to, size_t bytes, uint64_t offset) {
    const HANDLE file = HANDLE(intptr_t(fd));
    while (bytes > 0) {
        OVERLAPPED at{};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        const DWORD ask = DWORD(std::min<size_t>(bytes, size_t(1) << 30));
        DWORD got = 0;
        if (!ReadFile(file, to, ask, &got, &at) || got == 0) return false;
        to += got;
        bytes -= got;
        offset += got;
    }
    return true;
}
#else
bool ReadFully(int fd, uint8_t* to, size_t bytes, uint64_t offset) {
    while (bytes > 0) {
        const ssize_t got = pread(fd, to, bytes, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        bytes -= size_t(got);
        offset += uint64_t(got);
    }
    return true;
}
#endif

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
