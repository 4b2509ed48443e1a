// The host's action-file parser on any text: a result or ActionFileError,
// nothing else. What it reads is written back as text and as descriptor
// bytes that read back as the same descriptor.
#include <string>

#include "scripting/action_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qhost::Descriptor descriptor;
    try {
        descriptor = qhost::ParseAction(text).descriptor();
    } catch (const qhost::ActionFileError&) {
        return 0;
    }
    const qhost::Descriptor again = qhost::ParseAction(qhost::FormatAction(descriptor)).descriptor();
    FUZZ_CHECK(again == descriptor);
    const auto bytes = qhost::DeserializeDescriptor(qhost::SerializeDescriptor(descriptor));
    FUZZ_CHECK(bytes.has_value() && *bytes == descriptor);
    return 0;
}
