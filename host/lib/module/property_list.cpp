/*
 * Parses a filter module's property list image and checks the result. ParsePropertyList walks a
 * header and a counted run of vendor-tagged records. It hands each record of the expected vendor
 * to ReadProperty through its own bounded ByteReader. ValidateProperties then checks the kind, the
 * interface version, this platform's entry point and the name; PluginModule::Load relies on that
 * check before it looks up the entry point.
 */
#include "module/property_list.h"

#include "module/byte_reader.h"
#include "codes/four_cc_text.h"
#include "plugin/host_types.h"

namespace qhost {

namespace {

constexpr uint32_t kVendor = FourCC("8BIM");

// Each property reads from a reader limited to its own record, so overreading throws instead of
// running into the next record, and bytes left unread are ignored. A repeated key overwrites the
// earlier value, except filter cases and unknown keys, which accumulate.
void ReadProperty(PluginProperties& p, uint32_t key, ByteReader& d) {
    if (key == FourCC("kind")) {
        p.kind = d.code();
    } else if (key == FourCC("name")) {
        p.name = d.pascal();
    } else if (key == FourCC("catg")) {
        p.category = d.pascal();
    } else if (key == FourCC("vers")) {
        // The high 16 bits are the major version and the low 16 the minor: 0x00040001 gives 4.1.
        int32_t v = d.i32();
        p.versionMajor = int16_t(v >> 16);
        p.versionMinor = int16_t(v & 0xffff);
    } else if (key == FourCC("wx86") || key == FourCC("8664") || key == FourCC("lx64")) {
        p.entryPoints[key] = d.cstring();
    } else if (key == FourCC("mode")) {
        p.supportedModes = d.bytes(d.remaining());
    } else if (key == FourCC("enbl")) {
        p.enableExpression = d.pascal();
    } else if (key == FourCC("fx32")) {
        p.maxRows = d.i32();
        p.maxColumns = d.i32();
    } else if (key == FourCC("flly")) {
        p.filterLayerSupport = d.bytes(d.remaining());
    } else if (key == FourCC("fici")) {
        if (d.remaining() % 4 != 0) d.fail("filter case info is not a whole number of cases");
        while (d.remaining() >= 4) {
            FilterCase c;
            c.inputHandling = d.u8();
            c.outputHandling = d.u8();
            c.flags = d.u8();
            // The fourth byte of each four-byte case is dropped.
            d.u8();
            p.filterCases.push_back(c);
        }
    } else if (key == FourCC("hstm")) {
        TerminologyReference t;
        d.i32();  // version
        t.classID = d.code();
        t.eventID = d.code();
        t.terminologyID = d.i16();
        t.scope = d.cstring();
        p.terminology = t;
    } else {
        p.unknownKeys.push_back(key);
    }
}

}  // namespace

PluginProperties ParsePropertyList(const std::vector<uint8_t>& image) {
    ByteReader r(image.data(), image.size(), "property list");
    PluginProperties p;
    r.i16();  // list version
    int32_t count = r.i32();
    // A count outside 0..4096 is refused before the loop, so a corrupt header cannot drive a huge
    // loop.
    if (count < 0 || count > 4096) r.fail("implausible property count " + std::to_string(count));
    for (int32_t i = 0; i < count; ++i) {
        uint32_t vendor = r.code();
        uint32_t key = r.code();
        r.i32();  // id
        int32_t length = r.i32();
        // Lengths must be non-negative multiples of 4; the truncation check follows, so the error
        // names which of the two rules failed.
        if (length < 0 || length % 4 != 0)
            r.fail("property " + FourCCText(key) + " has length " + std::to_string(length) +
                   ", not a multiple of 4");
        if (size_t(length) > r.remaining()) r.fail("property " + FourCCText(key) + " is truncated");
        std::vector<uint8_t> data = r.bytes(size_t(length));
        // Records of other vendors are still consumed in full, so the cursor lands on the next
        // record, and then they are skipped.
        if (vendor != kVendor) continue;
        ByteReader d(data.data(), data.size(), "property " + FourCCText(key));
        ReadProperty(p, key, d);
    }
    return p;
}

uint32_t ThisPlatformEntryKey() {
#if defined(_WIN32)
    return FourCC("8664");
#else
    return FourCC("lx64");
#endif
}

// The checks run in this order, and only the first failure is reported.
std::string ValidateProperties(const PluginProperties& p) {
    if (p.kind != FourCC("8BFM"))
        return "not a filter module (kind " + FourCCText(p.kind) + ", expected '8BFM')";
    if (p.versionMajor != 4)
        return "unsupported interface version " + std::to_string(p.versionMajor) + "." +
               std::to_string(p.versionMinor) + " (expected 4.x)";
    if (p.entryPoints.find(ThisPlatformEntryKey()) == p.entryPoints.end())
        return "no entry point for this platform (" + FourCCText(ThisPlatformEntryKey()) + ")";
    if (p.name.empty()) return "the module has no menu name";
    return "";
}

}  // namespace qhost
