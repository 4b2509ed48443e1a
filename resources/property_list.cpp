// The single description of the filter's property list. Each property is a
// vendor code, a key, an id and a data length padded to a multiple of 4.
#include <string>

#include "module_resources.h"
#include "plugin_identity.h"
#include "resource_bytes.h"

namespace {

class PropertyList {
public:
    template <class Fill>
    void add(const char* key, Fill fill) {
        ResourceBytes data;
        fill(data);
        data.padTo(4);
        body_.code("8BIM");
        body_.code(key);
        body_.i32(0);
        body_.i32(int32_t(data.size()));
        body_.append(data.bytes());
        ++count_;
    }
    std::vector<uint8_t> image() const {
        ResourceBytes out;
        out.i16(0);  // list version
        out.i32(count_);
        out.append(body_.bytes());
        return out.bytes();
    }

private:
    ResourceBytes body_;
    int32_t count_ = 0;
};

// Filter case info: input handling, output handling, flags, a zero byte.
// Flag bits: 1 works with blank data, 2 filters layer masks, 3 writes
// outside the selection.
void FilterCaseInfo(ResourceBytes& d) {
    const uint8_t flags[7] = {0x06, 0x0e, 0x0e, 0x06, 0x0e, 0x06, 0x0e};
    for (uint8_t f : flags) {
        d.u8(4);
        d.u8(4);
        d.u8(f);
        d.u8(0);
    }
}

}  // namespace

std::vector<uint8_t> BuildPropertyList(ResourcePlatform platform) {
    PropertyList p;
    p.add("kind", [](ResourceBytes& d) { d.code("8BFM"); });
    p.add("name", [](ResourceBytes& d) { d.pascal(QUILLANTRIX_MENU_NAME); });
    p.add("catg", [](ResourceBytes& d) { d.pascal(QUILLANTRIX_PRODUCT_NAME); });
    p.add("vers", [](ResourceBytes& d) { d.i32((4 << 16) | 0); });
    if (platform == ResourcePlatform::Windows) {
        p.add("wx86", [](ResourceBytes& d) { d.cstring("PluginMain"); });
        p.add("8664", [](ResourceBytes& d) { d.cstring("PluginMain"); });
    } else if (platform == ResourcePlatform::Mac) {
        p.add("mi64", [](ResourceBytes& d) { d.cstring("PluginMain"); });
    } else {
        p.add("lx64", [](ResourceBytes& d) { d.cstring("PluginMain"); });
    }
    p.add("mode", [](ResourceBytes& d) {
        d.u8(0x50);  // greyscale and RGB
        d.u8(0x00);
    });
    p.add("enbl", [](ResourceBytes& d) { d.pascal(QUILLANTRIX_ENABLE_EXPRESSION); });
    p.add("fx32", [](ResourceBytes& d) {
        d.i32(2000000);  // rows
        d.i32(2000000);  // columns
    });
    p.add("flly", [](ResourceBytes& d) {
        d.u8(0x80);  // supports filter layers
        d.u8(0);
        d.u8(0);
        d.u8(0);
    });
    p.add("fici", FilterCaseInfo);
    p.add("hstm", [](ResourceBytes& d) {
        d.i32(0);  // version
        d.code("mdc1");  // class
        d.code("mdc1");  // event
        d.i16(QUILLANTRIX_TERMINOLOGY_ID);
        d.cstring(QUILLANTRIX_UNIQUE_ID);
    });
    return p.image();
}
