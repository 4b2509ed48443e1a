// Descriptor items as text, for action files, the registry file and the
// tool's messages: keys as their four characters, types by name, values
// written so that reading them back gives the same bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scripting/descriptor.h"

namespace qhost {

// "brgH" for a key of four printable characters (no space, quote or '#'),
// otherwise the key's number as "0x62726748".
std::string KeyText(uint32_t key);
// The inverse of KeyText: four printable characters or "0x" and eight hex
// digits. Nothing else is a key.
std::optional<uint32_t> KeyFromText(const std::string& text);

// "float", "integer", "boolean".
const char* TypeName(DescriptorItem::Type type);
// The names above, and the terminology's type codes "doub", "long", "bool".
std::optional<DescriptorItem::Type> TypeFromName(const std::string& name);
// The descriptor type a terminology type code stands for ('doub', 'long',
// 'bool'); none for the types a descriptor of this host cannot hold.
std::optional<DescriptorItem::Type> TypeFromTerminology(uint32_t code);

// The shortest decimal text that reads back as exactly the same double
// ("0.1", "1.3", "-0", "1e-310"); "nan", "inf" and "-inf" for the rest.
std::string FloatText(double value);
// The value's text by its type: FloatText, a decimal integer, "true" or
// "false".
std::string ValueText(const DescriptorItem& item);

// Whole-text parsers. Each returns an empty string on success and
// otherwise the reason, ready to follow the value in a message.
// Floats: decimal or hexadecimal notation, finite only.
std::string ParseFloatText(const std::string& text, double& value);
// Integers: decimal, within the 32-bit signed range.
std::string ParseIntegerText(const std::string& text, int32_t& value);
// Booleans: true/false, yes/no, on/off, 1/0 (any case).
std::string ParseBooleanText(const std::string& text, bool& value);
// The value of an item of the given type and key.
std::string ParseItemValue(uint32_t key, DescriptorItem::Type type, const std::string& text,
                           DescriptorItem& item);

}  // namespace qhost
