// Reading uncompressed image strips straight from a file on several
// threads. A decoded photograph is hundreds of megabytes; copying it out
// of the system's file cache, and mapping in the pages it lands in, goes
// about twice as fast on two threads as on one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qhost {

// A strip, or the part of one that a band of rows needs.
struct StripRead {
    uint64_t offset = 0;     // where the bytes start in the file
    size_t bytes = 0;        // how many to read
    uint8_t* destination = nullptr;
};

// Reads every strip with positioned reads on the open file descriptor,
// each thread taking one run of consecutive strips, and calls convert on
// each strip's bytes right after reading it (while they are in the cache).
// Returns the index of the first strip that could not be read in full
// (a short file or a read error), or -1 when all were read.
int64_t ReadStripsInParallel(int fd, const std::vector<StripRead>& strips,
                             const std::function<void(uint8_t*, size_t)>& convert);

}  // namespace qhost
