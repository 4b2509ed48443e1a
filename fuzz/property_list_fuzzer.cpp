// The host's property-list reader on any bytes: a result or
// ResourceFormatError, nothing else.
#include <vector>

#include "module/byte_reader.h"
#include "module/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    try {
        const qhost::PluginProperties properties = qhost::ParsePropertyList(image);
        qhost::ValidateProperties(properties);
    } catch (const qhost::ResourceFormatError&) {
    }
    return 0;
}
