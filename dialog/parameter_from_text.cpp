/*
 * Reads typed parameter text in two ways. macTextToDouble scans a leading decimal number itself
 * and leaves the conversion, including any exponent, to std::from_chars, which ignores the locale.
 * FetchDoubleOrDefault strips minus signs, splits at the last point or comma and reads each side
 * with StringToNumber. That function's rules on blanks, leading zeros and saturation therefore
 * apply to both parts.
 */
#include "parameter_from_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "parameter_text.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A decimal part longer than this is cut from the right.
constexpr size_t kMostDecimals = 9;

}  // namespace

double macTextToDouble(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (isBlank(text[i]) || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    // The sign is consumed here and applied at the end, so from_chars sees only the unsigned
    // number.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Only digits and a point start a number here: no words such as "inf".
    const size_t start = i;
    bool seenDigit = false;
    while (i < text.size() && isDigit(text[i])) ++i, seenDigit = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, seenDigit = true;
    }
    if (!seenDigit) return 0.0;
    double value = 0.0;
    const char* first = text.data() + start;
    // from_chars continues past the scanned digits into any exponent and stops at the first
    // character it cannot use, so "  -1.5e3px" gives -1500.
    const std::from_chars_result r = std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small comes out as zero, too large as an infinity: the
        // exponent's sign tells which, since the digits alone fit.
        size_t e = i;
        const bool hasExponent = e < text.size() && (text[e] == 'e' || text[e] == 'E');
        const bool exponentNegative = hasExponent && e + 1 < text.size() && text[e + 1] == '-';
        value = exponentNegative ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (r.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

bool StringToNumber(const std::string& part, int32_t& number) {
    size_t i = 0;
    while (i < part.size() && part[i] == '0') ++i;
    if (i > 0 && i == part.size()) {
        number = 0;
        return true;
    }
    while (i < part.size() && isBlank(part[i])) ++i;
    const size_t firstDigit = i;
    while (i < part.size() && isDigit(part[i])) ++i;
    const size_t digits = i - firstDigit;
    while (i < part.size() && isBlank(part[i])) ++i;
    if (digits == 0 || i != part.size()) return false;
    // At most nine digits reach the loop, and 999999999 fits an int32_t, so the sum cannot
    // overflow.
    if (digits > 9) {
        number = 2147483647;
        return true;
    }
    int32_t n = 0;
    for (size_t k = firstDigit; k < firstDigit + digits; ++k) n = n * 10 + (part[k] - '0');
    number = n;
    return true;
}

fetchResult FetchDoubleOrDefault(const std::string& text, double& parameter, double low, double high,
                                 double fallback) {
    const size_t length = text.size() < kFieldTextLimit ? text.size() : kFieldTextLimit;
    std::string kept;
    kept.reserve(length);
    size_t minusSigns = 0;
    // Minus signs are dropped wherever they stand, so "--5" gives 5 and "5-" gives -5.
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '-')
            ++minusSigns;
        else
            kept += text[i];
    }
    // The last separator wins. "1.234,5" splits into "1.234", which fails to read and counts as 0,
    // and "5", so the result is 0.5.
    const size_t split = kept.find_last_of(".,");
    std::string integerPart = split == std::string::npos ? kept : kept.substr(0, split);
    std::string decimalPart = split == std::string::npos ? std::string() : kept.substr(split + 1);
    if (decimalPart.size() > kMostDecimals) decimalPart.resize(kMostDecimals);

    int32_t integerValue = 0, decimalValue = 0;
    const bool integerReads = StringToNumber(integerPart, integerValue);
    const bool decimalReads = StringToNumber(decimalPart, decimalValue);
    if (!integerReads && !decimalReads) {
        parameter = fallback;
        return fetchUnreadable;
    }
    double value = integerReads ? double(integerValue) : 0.0;
    // The divisor counts the decimal part's leading zeros, so "3.05" gives 3 + 5/100.
    if (decimalReads) value += double(decimalValue) / std::pow(10.0, double(decimalPart.size()));
    if (minusSigns % 2 == 1) value = -value;
    parameter = value;
    return (value < low || value > high) ? fetchOutOfRange : fetchInRange;
}
