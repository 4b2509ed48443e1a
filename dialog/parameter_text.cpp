/*
 * Turns a parameter value into edit-field text: on macOS std::to_chars in general form with six
 * significant digits, on Windows a fixed-point form whose fraction is rounded, trimmed of trailing
 * zeros and cut to the field limit. parameterText picks the form by build.
 */
#include "parameter_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Doubles from 2^52 up hold whole numbers only.
constexpr double kFirstWholeOnly = 4503599627370496.0;

double powerOfTen(int n) {
    double p = 1.0;
    for (int i = 0; i < n; ++i) p *= 10.0;
    return p;
}

// The decimal digits of a whole, finite, non-negative double, exactly.
std::string wholeDigits(double x) {
    // The largest finite double has 309 whole digits, so 400 characters are enough.
    char digits[400];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed, 0);
    return std::string(digits, r.ptr);
}

}  // namespace

std::string formatParameterMac(double value) {
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, r.ptr);
}

std::string DoubleToString(double value, int precision) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // With precision at most 15, every power of ten used here is an exact double and fraction fits
    // in uint64_t.
    if (precision < 1) precision = 1;
    if (precision > 15) precision = 15;
    const bool negative = value < 0;
    double x = std::fabs(value);
    int decimals = precision - 1;
    double fraction = 0.0;
    if (x < kFirstWholeOnly) {
        const double p = powerOfTen(precision);
        // Half up at the next decimal.
        if ((x * p - std::floor(x * p)) * 10.0 >= 5.0) x += 5.0 / (p * 10.0);
        const double q = powerOfTen(precision - 1);
        // Example at precision 5: 1.234567 rounds to 1.234572, whose fifth decimal is 7, so five
        // decimals give 1.23457; 2.5 has fifth decimal 0, so four are kept and trimmed to 2.5.
        if ((x * q - std::floor(x * q)) * 10.0 >= 1.0) decimals = precision;
        const double d = powerOfTen(decimals);
        fraction = std::fmod(std::floor(x * d), d);
    }
    std::string text = negative ? "-" : "";
    text += wholeDigits(std::floor(x));
    text += '.';
    // decimals digits of fraction, leading zeros included, up to the last
    // one that is not zero.
    std::string digits(size_t(decimals), '0');
    uint64_t f = uint64_t(fraction);
    for (int i = decimals - 1; i >= 0; --i, f /= 10) digits[size_t(i)] = char('0' + f % 10);
    // Starting at 1 keeps one zero when all digits are zero, as in 0.0.
    size_t used = 1;
    for (size_t i = 0; i < digits.size(); ++i)
        if (digits[i] != '0') used = i + 1;
    text.append(digits, 0, used);
    return text;
}

std::string StuffDoubleText(double value) {
    std::string text = DoubleToString(value, 5);
    if (text.size() > kFieldTextLimit) text.resize(kFieldTextLimit);
    return text;
}

std::string parameterText(double value, PlatformBuild build) {
    return build == platformWindows ? StuffDoubleText(value) : formatParameterMac(value);
}
