// A parameter value from the text typed into an edit field.
#pragma once

#include <cstdint>
#include <string>

// macOS: the number at the start of the text (blanks before it skipped, a
// sign, digits with one optional point, an optional exponent; anything
// after it ignored), read with a point whatever the process's locale.
// Text that does not start with a number gives 0; a number too large for
// a double gives an infinity of its sign.
double macTextToDouble(const std::string& text);

// Windows: a part of a typed number. After its leading zeros are dropped
// (all zeros give 0), the part must be decimal digits with optional
// blanks before and after them; more than nine digits give 2147483647.
// False when the part is empty or holds anything else.
bool StringToNumber(const std::string& part, int32_t& number);

// The result of FetchDoubleOrDefault.
enum fetchResult { fetchInRange = 0, fetchOutOfRange = 1, fetchUnreadable = 2 };

// Windows: the text (only its first 254 characters are read) without its
// minus signs, split at its last point or comma into an integer and a
// decimal part, each read with StringToNumber. If neither part reads,
// parameter becomes fallback (fetchUnreadable). Otherwise parameter
// becomes integer + decimal / 10^n, n the number of characters of the
// decimal part (cut to its first nine when longer), a part that does not
// read counting as 0, negative when an odd number of minus signs was
// removed; fetchOutOfRange when it lies outside low..high.
fetchResult FetchDoubleOrDefault(const std::string& text, double& parameter, double low, double high,
                                 double fallback);
