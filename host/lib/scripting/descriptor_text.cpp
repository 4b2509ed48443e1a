/*
 * Converts descriptor keys, types and values to and from text for action files and the registry
 * file. KeyText and KeyFromText round-trip a key either as four plain characters or as 0x and
 * eight hex digits. The type functions map names and terminology codes to DescriptorItem::Type,
 * and the value functions write and parse floats, integers and booleans. Each parser returns an
 * empty string on success and a reason otherwise; ParseItemValue dispatches by type and fills the
 * item only when its parser succeeded.
 */
#include "scripting/descriptor_text.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugin/host_types.h"

namespace qhost {

namespace {

// A space would split an action file field and a '#' would start a comment; any excluded byte
// makes KeyText fall back to the hex form.
bool PlainKeyCharacter(unsigned char c) {
    return c > 0x20 && c < 0x7f && c != '\'' && c != '"' && c != '#' && c != '\\';
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string KeyText(uint32_t key) {
    std::string s;
    // The top byte is the first character, so 0x62726748 gives "brgH". A single byte outside the
    // plain set sends the whole key to the 0x form, as with 0x62726700.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char c = static_cast<unsigned char>(key >> shift);
        if (!PlainKeyCharacter(c)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%08X", unsigned(key));
            return buf;
        }
        s += char(c);
    }
    return s;
}

std::optional<uint32_t> KeyFromText(const std::string& text) {
    if (text.size() == 4) {
        uint32_t key = 0;
        for (char ch : text) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (!PlainKeyCharacter(c)) return std::nullopt;
            key = (key << 8) | c;
        }
        // "0x12" is four characters too, but reads as a number only with
        // eight digits.
        return key;
    }
    // The prefix is checked by hand because from_chars takes none. Eight hex digits always fit in
    // 32 bits, and requiring r.ptr at the end refuses anything else, such as "0x1234567g".
    if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t key = 0;
        const auto r = std::from_chars(text.data() + 2, text.data() + text.size(), key, 16);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return key;
    }
    return std::nullopt;
}

const char* TypeName(DescriptorItem::Type type) {
    switch (type) {
        case DescriptorItem::Type::Float: return "float";
        case DescriptorItem::Type::Integer: return "integer";
        case DescriptorItem::Type::Boolean: return "boolean";
    }
    return "?";
}

std::optional<DescriptorItem::Type> TypeFromName(const std::string& name) {
    const std::string n = Lower(name);
    // The names are compared after lowercasing, so "Float" and "DOUB" are accepted too.
    if (n == "float" || n == "doub") return DescriptorItem::Type::Float;
    if (n == "integer" || n == "long") return DescriptorItem::Type::Integer;
    if (n == "boolean" || n == "bool") return DescriptorItem::Type::Boolean;
    return std::nullopt;
}

std::optional<DescriptorItem::Type> TypeFromTerminology(uint32_t code) {
    if (code == FourCC("doub")) return DescriptorItem::Type::Float;
    if (code == FourCC("long")) return DescriptorItem::Type::Integer;
    if (code == FourCC("bool")) return DescriptorItem::Type::Boolean;
    return std::nullopt;
}

std::string FloatText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Shortest representation that reads back as the same value.
    char buf[64];
    // to_chars with no format gives the shortest text that reads back to the same bits, e.g. "0.1"
    // rather than a 17-digit expansion, and "-0" for negative zero.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string ValueText(const DescriptorItem& item) {
    switch (item.type) {
        case DescriptorItem::Type::Float: return FloatText(item.floatValue);
        case DescriptorItem::Type::Integer: return std::to_string(item.integerValue);
        case DescriptorItem::Type::Boolean: return item.booleanValue ? "true" : "false";
    }
    return "?";
}

std::string ParseFloatText(const std::string& text, double& value) {
    const char* begin = text.c_str();
    // strtod skips leading white space and takes "nan" and "inf": neither
    // is a value here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return "is not a number";
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // end must reach the terminator, so "1.3x" is refused, while hexadecimal input such as
    // "0x1.8p1" reads as 3.
    if (end == begin || *end != '\0') return "is not a number";
    if (!std::isfinite(v)) {
        // errno tells the cases apart: "1e999" yields an infinity with ERANGE and is "too large",
        // while a spelled-out "inf" or "nan" is "not a finite number".
        const bool overflow = errno == ERANGE;
        return overflow ? "is too large" : "is not a finite number";
    }
    value = v;
    return {};
}

std::string ParseIntegerText(const std::string& text, int32_t& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no '+', so it is skipped here. A lone "+" leaves nothing and is "not an
    // integer", and "2147483648" is out of range.
    if (begin != end && *begin == '+') ++begin;
    int32_t v = 0;
    const auto r = std::from_chars(begin, end, v, 10);
    if (r.ec == std::errc::result_out_of_range) return "is outside the 32-bit integer range";
    if (r.ec != std::errc() || r.ptr != end || begin == end) return "is not an integer";
    value = v;
    return {};
}

std::string ParseBooleanText(const std::string& text, bool& value) {
    const std::string t = Lower(text);
    if (t == "true" || t == "yes" || t == "on" || t == "1") {
        value = true;
        return {};
    }
    if (t == "false" || t == "no" || t == "off" || t == "0") {
        value = false;
        return {};
    }
    return "is not true or false";
}

std::string ParseItemValue(uint32_t key, DescriptorItem::Type type, const std::string& text,
                           DescriptorItem& item) {
    // item is assigned only when the parser succeeds; on failure it keeps whatever the caller
    // passed in.
    switch (type) {
        case DescriptorItem::Type::Float: {
            double v = 0.0;
            std::string why = ParseFloatText(text, v);
            if (why.empty()) item = DescriptorItem::Float(key, v);
            return why;
        }
        case DescriptorItem::Type::Integer: {
            int32_t v = 0;
            std::string why = ParseIntegerText(text, v);
            if (why.empty()) item = DescriptorItem::Integer(key, v);
            return why;
        }
        case DescriptorItem::Type::Boolean: {
            bool v = false;
            std::string why = ParseBooleanText(text, v);
            if (why.empty()) item = DescriptorItem::Boolean(key, v);
            return why;
        }
    }
    return "has an unknown type";
}

}  // namespace qhost
