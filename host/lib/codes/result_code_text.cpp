/*
 * Maps host result codes and filter selectors to short readable text for messages. Both functions
 * switch over the known constants and fall back to the bare number, so every code yields some
 * text.
 */
#include "codes/result_code_text.h"

#include "plugin/filter_record.h"
#include "plugin/host_result_codes.h"

namespace qhost {

std::string ResultCodeMeaning(int32_t code) {
    switch (code) {
        case noErr: return "success";
        case errUnknownDescriptorKey: return "unknown descriptor key";
        case memFullErr: return "out of memory";
        case ioErr: return "a file could not be read or written";
        case userCanceledErr: return "cancelled by the user";
        case errMissingParameter: return "missing parameter";
        case filterBadParameters: return "bad parameters (a record or the tile size is missing)";
        case errPlugInHostInsufficient: return "the host lacks a service the filter needs";
        // Unlisted codes keep their number so the message still identifies them, e.g. "error -34";
        // an unlisted selector 9 likewise gives "selector 9".
        default: return "error " + std::to_string(code);
    }
}

std::string SelectorName(int16_t selector) {
    switch (selector) {
        case filterSelectorAbout: return "About";
        case filterSelectorParameters: return "Parameters";
        case filterSelectorPrepare: return "Prepare";
        case filterSelectorStart: return "Start";
        case filterSelectorContinue: return "Continue";
        case filterSelectorFinish: return "Finish";
        default: return "selector " + std::to_string(selector);
    }
}

}  // namespace qhost
