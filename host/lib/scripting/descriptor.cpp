/*
 * Builds descriptor items and keeps them in a Descriptor whose list order matters. find and put
 * search the list linearly, and put replaces a matching item in place so that it keeps its
 * position. Equality compares item by item in order. SerializeDescriptor and DeserializeDescriptor
 * turn the list into the flat byte layout described below and back, with the type written as the
 * enum's value 0, 1 or 2.
 */
#include "scripting/descriptor.h"

#include <cstring>

namespace qhost {

DescriptorItem DescriptorItem::Float(uint32_t key, double v) {
    DescriptorItem i;
    i.key = key;
    i.type = Type::Float;
    i.floatValue = v;
    return i;
}

DescriptorItem DescriptorItem::Integer(uint32_t key, int32_t v) {
    DescriptorItem i;
    i.key = key;
    i.type = Type::Integer;
    i.integerValue = v;
    return i;
}

DescriptorItem DescriptorItem::Boolean(uint32_t key, bool v) {
    DescriptorItem i;
    i.key = key;
    i.type = Type::Boolean;
    i.booleanValue = v;
    return i;
}

// Returns the first item with the key, or nullptr; keys stay unique only for items added through
// put.
const DescriptorItem* Descriptor::find(uint32_t key) const {
    for (const DescriptorItem& i : items)
        if (i.key == key) return &i;
    return nullptr;
}

void Descriptor::put(const DescriptorItem& item) {
    for (DescriptorItem& i : items) {
        if (i.key == item.key) {
            i = item;
            return;
        }
    }
    items.push_back(item);
}

bool Descriptor::operator==(const Descriptor& other) const {
    if (items.size() != other.items.size()) return false;
    for (size_t n = 0; n < items.size(); ++n) {
        const DescriptorItem& a = items[n];
        const DescriptorItem& b = other.items[n];
        // Equality is ordered, so the same items in a different order compare unequal, and only
        // the value field belonging to the item's own type is compared.
        if (a.key != b.key || a.type != b.type) return false;
        switch (a.type) {
            case DescriptorItem::Type::Float:
                // Floats compare by their bits, so two NaNs with the same bits are equal while 0.0
                // and -0.0 are not.
                if (std::memcmp(&a.floatValue, &b.floatValue, sizeof(double)) != 0) return false;
                break;
            case DescriptorItem::Type::Integer:
                if (a.integerValue != b.integerValue) return false;
                break;
            case DescriptorItem::Type::Boolean:
                if (a.booleanValue != b.booleanValue) return false;
                break;
        }
    }
    return true;
}

// Layout: per item, key (4 bytes), type (1 byte), value (8, 4 or 1 bytes),
// all in this machine's byte order; the bytes never leave the process.
std::vector<uint8_t> SerializeDescriptor(const Descriptor& d) {
    std::vector<uint8_t> out;
    auto append = [&out](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    for (const DescriptorItem& i : d.items) {
        append(&i.key, 4);
        uint8_t type = uint8_t(i.type);
        append(&type, 1);
        switch (i.type) {
            case DescriptorItem::Type::Float: append(&i.floatValue, 8); break;
            case DescriptorItem::Type::Integer: append(&i.integerValue, 4); break;
            case DescriptorItem::Type::Boolean: {
                uint8_t v = i.booleanValue ? 1 : 0;
                append(&v, 1);
                break;
            }
        }
    }
    return out;
}

std::optional<Descriptor> DeserializeDescriptor(const std::vector<uint8_t>& bytes) {
    Descriptor d;
    size_t pos = 0;
    auto take = [&](void* p, size_t n) {
        // pos never passes bytes.size(), so the subtraction cannot wrap. With 8 bytes left for an
        // integer item, the key and type take 5 and the 4-byte value finds only 3, so take returns
        // false.
        if (bytes.size() - pos < n) return false;
        std::memcpy(p, bytes.data() + pos, n);
        pos += n;
        return true;
    };
    // Any truncated item, or a type byte other than 0, 1 or 2, makes the whole result nullopt; an
    // empty byte vector gives an empty descriptor.
    while (pos < bytes.size()) {
        DescriptorItem i;
        uint8_t type = 0;
        if (!take(&i.key, 4) || !take(&type, 1)) return std::nullopt;
        bool ok = false;
        switch (type) {
            case 0: i.type = DescriptorItem::Type::Float; ok = take(&i.floatValue, 8); break;
            case 1: i.type = DescriptorItem::Type::Integer; ok = take(&i.integerValue, 4); break;
            case 2: {
                uint8_t v = 0;
                i.type = DescriptorItem::Type::Boolean;
                ok = take(&v, 1);
                i.booleanValue = v != 0;
                break;
            }
            default: return std::nullopt;
        }
        if (!ok) return std::nullopt;
        d.items.push_back(i);
    }
    return d;
}

}  // namespace qhost
