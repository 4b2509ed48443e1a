// The single description of the filter's scripting terminology: one suite
// with one event and its fourteen parameters.
#include <string>

#include "module_resources.h"
#include "plugin_identity.h"
#include "resource_bytes.h"

namespace {

// Strings are followed by padding to an even offset.
void Text(ResourceBytes& d, const std::string& s) {
    d.pascal(s);
    d.padTo(2);
}

struct TerminologyParameter {
    const char* name;
    const char* key;
    const char* type;
    const char* description;
};

const TerminologyParameter kParameters[] = {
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

}  // namespace

std::vector<uint8_t> BuildTerminology() {
    ResourceBytes d;
    d.i16(1);  // leading word
    d.u8(1);   // version 1.0
    d.u8(0);
    d.i16(0);  // language: English
    d.i16(0);  // script: Roman
    d.i16(1);  // one suite

    Text(d, QUILLANTRIX_PRODUCT_NAME);
    Text(d, "Color Grading plug-in");
    d.code("mdc1");  // suite code
    d.i16(1);        // level
    d.i16(1);        // version
    d.i16(1);        // one event

    Text(d, QUILLANTRIX_ABOUT_TEXT);
    Text(d, "Color grading plug-in");
    d.code("mdc1");  // class
    d.code("mdc1");  // event code
    d.code("null");  // reply type
    Text(d, "");
    d.i16(0);        // reply flags
    d.code("#ImR");  // direct parameter: an image reference
    Text(d, "");
    d.i16(int16_t(0xb000));
    d.i16(int16_t(sizeof(kParameters) / sizeof(kParameters[0])));
    for (const TerminologyParameter& p : kParameters) {
        Text(d, p.name);
        d.code(p.key);
        d.code(p.type);
        Text(d, p.description);
        d.i16(0);  // flags
    }
    d.i16(0);  // classes
    d.i16(0);  // comparison operators
    d.i16(0);  // enumerations
    return d.bytes();
}
