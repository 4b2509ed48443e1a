// Loading the built filter module and reading back its property list and
// terminology; refusing malformed or foreign modules with one-line reasons.
#include <gtest/gtest.h>

#include <fstream>

#include "plugin/host_types.h"
#include "module/byte_reader.h"
#include "module/plugin_module.h"
#include "resources/module_resources.h"
#include "resources/plugin_identity.h"

namespace {

using qhost::ModuleError;
using qhost::PluginModule;

TEST(BuiltModule, PropertyListReadsBack) {
    // PluginModule::Load throws ModuleError when it cannot load, which fails this test.
    PluginModule m = PluginModule::Load(PluginModule::DefaultPath());
    const qhost::PluginProperties& p = m.properties();
    EXPECT_EQ(p.kind, FourCC("8BFM"));
    EXPECT_EQ(p.name, "Quillantrix v1.2.0...");
    EXPECT_EQ(p.category, "Quillantrix");
    EXPECT_EQ(p.versionMajor, 4);
    EXPECT_EQ(p.versionMinor, 0);
    // Entries are keyed by platform; on Windows a second "wx86" key names the same function.
    EXPECT_EQ(p.entryPoints.at(qhost::ThisPlatformEntryKey()), "PluginMain");
#if defined(_WIN32)
    EXPECT_EQ(p.entryPoints.at(FourCC("wx86")), "PluginMain");
#endif
    ASSERT_GE(p.supportedModes.size(), 2u);
    EXPECT_EQ(p.supportedModes[0], 0x50);
    // Every mode byte after the first must be zero.
    for (size_t i = 1; i < p.supportedModes.size(); ++i) EXPECT_EQ(p.supportedModes[i], 0);
    // The expression is compared byte for byte, its irregular spacing included.
    EXPECT_EQ(p.enableExpression,
              "in (PSHOP_ImageMode, RGBMode, GrayScaleMode,RGB48Mode, Gray16Mode) "
              "||PSHOP_ImageDepth == 16 ||PSHOP_ImageDepth == 32");
    EXPECT_EQ(p.maxRows, 2000000);
    EXPECT_EQ(p.maxColumns, 2000000);
    ASSERT_EQ(p.filterLayerSupport.size(), 4u);
    EXPECT_EQ(p.filterLayerSupport[0], 0x80);
    ASSERT_EQ(p.filterCases.size(), 7u);
    // One expected flag byte per filter case, in order; the message reports the case number
    // counting from 1.
    const uint8_t flags[7] = {0x06, 0x0e, 0x0e, 0x06, 0x0e, 0x06, 0x0e};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(p.filterCases[i].inputHandling, 4);
        EXPECT_EQ(p.filterCases[i].outputHandling, 4);
        EXPECT_EQ(p.filterCases[i].flags, flags[i]) << "case " << i + 1;
    }
    ASSERT_TRUE(p.terminology.has_value());
    EXPECT_EQ(p.terminology->classID, FourCC("mdc1"));
    EXPECT_EQ(p.terminology->eventID, FourCC("mdc1"));
    EXPECT_EQ(p.terminology->terminologyID, 16000);
    EXPECT_EQ(p.terminology->scope, "b946c8cd-8356-4aad-ab0e-8230ea5a36e1");
    // No key in the list was left unrecognised by the parser.
    EXPECT_TRUE(p.unknownKeys.empty());
}

TEST(BuiltModule, TerminologyReadsBack) {
    PluginModule m = PluginModule::Load(PluginModule::DefaultPath());
    qhost::Terminology t = m.terminology();
    EXPECT_EQ(t.versionMajor, 1);
    EXPECT_EQ(t.versionMinor, 0);
    ASSERT_EQ(t.suites.size(), 1u);
    const qhost::TerminologySuite& s = t.suites[0];
    EXPECT_EQ(s.name, "Quillantrix");
    EXPECT_EQ(s.description, "Color Grading plug-in");
    EXPECT_EQ(s.code, FourCC("mdc1"));
    ASSERT_EQ(s.events.size(), 1u);
    const qhost::TerminologyEvent& e = s.events[0];
    EXPECT_EQ(e.name, "Quillantrix v1.2.0");
    EXPECT_EQ(e.description, "Color grading plug-in");
    EXPECT_EQ(e.replyType, FourCC("null"));
    EXPECT_EQ(e.directType, FourCC("#ImR"));
    // The cast compares the 16-bit value, whatever the field's own type.
    EXPECT_EQ(uint16_t(e.directFlags), 0xb000);
    // Fourteen parameters in order: eight of type doub, five long, and one bool.
    struct Expected {
        const char* name;
        const char* key;
        const char* type;
        const char* description;
    } expected[] = {
        {"brightness", "brgH", "doub", "brightness amount"},
        {"contrast", "conT", "doub", "contrast amount"},
        {"brightAdjust", "bAdj", "doub", "brightness/contrast adjust"},
        {"saturation", "satU", "doub", "saturation"},
        {"luminance comp", "lumC", "doub", "luminance compensation"},
        {"R luma coef", "Rcoe", "doub", "Red luminance coefficient"},
        {"G luma coef", "Gcoe", "doub", "Green luminance coefficient"},
        {"B luma coef", "Bcoe", "doub", "Blue luminance coefficient"},
        {"Proxy zoom level", "Zoom", "long", "Proxy zoom level"},
        {"Proxy offset H", "Zmoh", "long", "Offset of proxy horizontally"},
        {"Proxy offset V", "Zmov", "long", "Offset of proxy vertically"},
        {"Focal point H", "Zmfh", "long", "Proxy focal point H"},
        {"Focal point V", "Zmfv", "long", "Proxy focal point V"},
        {"ignore selection", "ignS", "bool", "filter entire image"},
    };
    ASSERT_EQ(e.parameters.size(), 14u);
    for (size_t i = 0; i < 14; ++i) {
        const qhost::TerminologyParameter& p = e.parameters[i];
        EXPECT_EQ(p.name, expected[i].name);
        // Key and type strings are four letters plus a terminator, cast to the char[5] reference
        // FourCC takes.
        EXPECT_EQ(p.key, uint32_t(FourCC(*reinterpret_cast<const char(*)[5]>(expected[i].key))));
        EXPECT_EQ(p.type, uint32_t(FourCC(*reinterpret_cast<const char(*)[5]>(expected[i].type))));
        EXPECT_EQ(p.description, expected[i].description);
        EXPECT_EQ(p.flags, 0);
    }
}

TEST(BuiltModule, EveryPropertyLengthIsAMultipleOfFour) {
    PluginModule m = PluginModule::Load(PluginModule::DefaultPath());
    const std::vector<uint8_t>& image = m.propertyListImage();
    // The list header is 6 bytes, its bytes 2 to 5 holding the property count.
    size_t pos = 6;
    // The count is little-endian.
    int32_t count = int32_t(image[2] | image[3] << 8 | image[4] << 16 | image[5] << 24);
    for (int32_t i = 0; i < count; ++i) {
        // The whole 16-byte property header must lie inside the image before its length is read.
        ASSERT_LE(pos + 16, image.size());
        // The data length sits at offset 12 of each property header, little-endian.
        int32_t length = int32_t(image[pos + 12] | image[pos + 13] << 8 | image[pos + 14] << 16 |
                                 image[pos + 15] << 24);
        EXPECT_EQ(length % 4, 0) << "property " << i;
        // pos moves past header and data with no extra padding, so every length must already be a
        // multiple of four.
        pos += 16 + size_t(length);
    }
    // The walk must end exactly at the image end: no trailing bytes, no property running past it.
    EXPECT_EQ(pos, image.size());
}

// Property lists made in memory, each broken in one way.
std::vector<uint8_t> Edited(std::vector<uint8_t> image, size_t offset, uint8_t value) {
    // at() throws if offset lies outside the image.
    image.at(offset) = value;
    return image;
}

TEST(PropertyListValidation, RefusesWithAReason) {
    // The layout matches the platform under test, Windows or Linux.
    const std::vector<uint8_t> good = BuildPropertyList(
#if defined(_WIN32)
        ResourcePlatform::Windows
#else
        ResourcePlatform::Linux
#endif
    );
    // An empty string from ValidateProperties means the list is accepted.
    ASSERT_EQ(qhost::ValidateProperties(qhost::ParsePropertyList(good)), "");

    // Offsets: list header 6 bytes; the first property ('kind') has its
    // 16-byte header then the code, stored as a little-endian value.
    struct Case {
        // Byte 5 is the top byte of the little-endian count, so 0xff makes it negative as int32;
        // the 40-byte prefix stops partway through the list.
        std::vector<uint8_t> image;
        const char* reason;
    } cases[] = {
        {Edited(good, 6 + 16, 'F'), "not a filter module"},                  // kind '8BFF'
        {std::vector<uint8_t>(good.begin(), good.begin() + 40), "truncated"},
        {Edited(good, 6 + 12, 3), "not a multiple of 4"},                    // kind length 3
        {Edited(good, 5, 0xff), "implausible property count"},
        {{}, "truncated"},
    };
    for (const Case& c : cases) {
        std::string reason;
        try {
            // A reason comes either from ValidateProperties or from a ResourceFormatError thrown
            // by ParsePropertyList.
            reason = qhost::ValidateProperties(qhost::ParsePropertyList(c.image));
        } catch (const qhost::ResourceFormatError& e) {
            reason = e.what();
        }
        // find lets the message carry extra context around the expected phrase.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos);
    }
}

TEST(PropertyListValidation, ChecksVersionAndEntryPoint) {
    qhost::PluginProperties p = qhost::ParsePropertyList(BuildPropertyList(
#if defined(_WIN32)
        ResourcePlatform::Windows
#else
        ResourcePlatform::Linux
#endif
        ));
    qhost::PluginProperties oldVersion = p;
    oldVersion.versionMajor = 3;
    // versionMinor stays 0 from the built list, hence "3.0" in the reason.
    EXPECT_NE(qhost::ValidateProperties(oldVersion).find("interface version 3.0"), std::string::npos);
    qhost::PluginProperties otherPlatform = p;
    // Removing this platform's key must be refused even though other keys may remain.
    otherPlatform.entryPoints.erase(qhost::ThisPlatformEntryKey());
    EXPECT_NE(qhost::ValidateProperties(otherPlatform).find("no entry point for this platform"),
              std::string::npos);
}

TEST(ModuleLoading, RefusesFilesThatAreNotModules) {
    const std::string notALibrary = "not_a_module.8bf";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Load.
    std::ofstream(notALibrary) << "just text\n";
    for (const std::string& path : {notALibrary, std::string("no/such/module.8bf")}) {
        try {
            PluginModule::Load(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const ModuleError& e) {
            std::string what = e.what();
            // Each refusal must name the path it was given, on one line.
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
    // The path is relative, so the file is removed from the working directory.
    std::remove(notALibrary.c_str());
}

}  // namespace
