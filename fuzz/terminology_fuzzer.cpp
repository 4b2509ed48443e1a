// The host's scripting-terminology reader on any bytes: a result or
// ResourceFormatError, nothing else.
#include <vector>

#include "module/byte_reader.h"
#include "module/terminology.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    try {
        qhost::ParseTerminology(image);
    } catch (const qhost::ResourceFormatError&) {
    }
    return 0;
}
