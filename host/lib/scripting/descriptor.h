// scripting/: descriptors as the host keeps them, their text form, action
// files and the registry file that keeps remembered entries between runs.
//
// A descriptor as the host keeps it: an ordered list of keyed values, each
// a 64-bit float, a 32-bit integer or a boolean.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qhost {

struct DescriptorItem {
    enum class Type { Float, Integer, Boolean };
    uint32_t key = 0;
    Type type = Type::Float;
    double floatValue = 0.0;
    int32_t integerValue = 0;
    bool booleanValue = false;

    static DescriptorItem Float(uint32_t key, double v);
    static DescriptorItem Integer(uint32_t key, int32_t v);
    static DescriptorItem Boolean(uint32_t key, bool v);
};

struct Descriptor {
    std::vector<DescriptorItem> items;

    const DescriptorItem* find(uint32_t key) const;
    // Replaces the item of the same key in place, or appends it.
    void put(const DescriptorItem& item);
    bool operator==(const Descriptor& other) const;
};

// A descriptor's bytes, as carried in a host handle between the host and
// the plug-in.
std::vector<uint8_t> SerializeDescriptor(const Descriptor& d);
std::optional<Descriptor> DeserializeDescriptor(const std::vector<uint8_t>& bytes);

}  // namespace qhost
