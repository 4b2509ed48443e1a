/*
 * Turns host codes into message text. FourCCText prints the four bytes inside quotes, most
 * significant first, escaping any byte that is not printable ASCII. FixedText prints a fixed-point
 * value as a decimal that always shows a point or an exponent.
 */
#include "codes/four_cc_text.h"

#include <cstdio>

namespace qhost {

std::string FourCCText(uint32_t code) {
    std::string s = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char c = static_cast<unsigned char>(code >> shift);
        // Quote and backslash are escaped too, so the text between the quotes is unambiguous.
        // 0x41420001 gives 'AB\x00\x01'.
        if (c >= 0x20 && c < 0x7f && c != '\'' && c != '\\') {
            s += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        }
    }
    return s + "'";
}

std::string FixedText(Fixed value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", FixedToDouble(value));
    std::string s = buf;
    // A value standing for 2 prints as "2" and gets ".0" appended, while "0.5" already has its
    // point.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

}  // namespace qhost
