// Bundles: a loaded module that lies at <bundle>/Contents/MacOS/<name> is
// found by the CFBundleIdentifier of <bundle>/Contents/Info.plist, as the
// system finds a loaded bundle. Localised strings: only the main bundle has
// translations, those a test sets; any other lookup answers its value (or
// key).
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <link.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "standin_state.h"

namespace carbonstandin {

namespace {

// Answers the whole file as bytes, or an empty string when it cannot be opened, which
// readInfoPlist then treats like a file without a dict.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text between the opening tag at pos and its closing tag.
bool element(const std::string& xml, size_t& pos, std::string& tag, std::string& body) {
    // Scans from pos to the next '<' wherever it lies, so text between elements is skipped; the
    // tag is everything up to '>', so a tag with attributes keeps them in its name. On success pos
    // moves past the element's end.
    const size_t open = xml.find('<', pos);
    if (open == std::string::npos) return false;
    const size_t close = xml.find('>', open);
    if (close == std::string::npos) return false;
    tag = xml.substr(open + 1, close - open - 1);
    // A self-closing tag answers an empty body: "<true/>" gives tag "true".
    if (!tag.empty() && tag.back() == '/') {  // <true/>
        tag.pop_back();
        body.clear();
        pos = close + 1;
        return true;
    }
    // The first matching end tag closes the element, so a value nested inside an element with the
    // same tag ends at the inner end tag.
    const std::string end = "</" + tag + ">";
    const size_t endPos = xml.find(end, close);
    if (endPos == std::string::npos) return false;
    body = xml.substr(close + 1, endPos - close - 1);
    pos = endPos + end.size();
    return true;
}

// "&amp;" is replaced last so that each entity decodes once: "&amp;lt;" has no "&lt;" inside it
// and becomes "&lt;", not "<". Searching on from at + 1 skips the character just written.
std::string unescape(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& e : entities)
        for (size_t at = text.find(e.first); at != std::string::npos; at = text.find(e.first, at + 1))
            text.replace(at, std::strlen(e.first), e.second);
    return text;
}

// <bundle>/Contents/MacOS/<exe> → <bundle>, or "".
std::string bundleRootOf(const std::string& file) {
    // Takes the last marker and demands that no '/' follows the executable name:
    // "/x/A.bundle/Contents/MacOS/A" gives "/x/A.bundle", while "/x/A.bundle/Contents/MacOS/lib/A"
    // gives "".
    const std::string marker = "/Contents/MacOS/";
    const size_t at = file.rfind(marker);
    if (at == std::string::npos || file.find('/', at + marker.size()) != std::string::npos) return {};
    return file.substr(0, at);
}

__CFBundle* bundleAt(const std::string& root) {
    // Bundles are cached per root in the shared state, so Info.plist is read only at the first
    // lookup of a root and later edits to the file are not seen; the empty root is the main bundle
    // and reads no Info.plist.
    std::unique_ptr<__CFBundle>& slot = state().bundles[root];
    if (!slot) {
        slot.reset(new __CFBundle);
        slot->root = root;
        if (!root.empty())
            for (const auto& kv : readInfoPlist(root + "/Contents/Info.plist")) slot->info[kv.first] = kv.second;
    }
    return slot.get();
}

// Callback for dl_iterate_phdr: modules reported without a name are skipped, and answering 0 keeps
// the iteration going over every loaded module.
int collectBundleRoots(dl_phdr_info* info, size_t, void* out) {
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        const std::string root = bundleRootOf(info->dlpi_name);
        if (!root.empty()) static_cast<std::vector<std::string>*>(out)->push_back(root);
    }
    return 0;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> readInfoPlist(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    const std::string xml = readFile(path);
    // Entries are read only after the first "<dict>"; pairs alternate key and value, and the loop
    // stops at the first element that is not a key, which is how the end of the dict stops it.
    const size_t dict = xml.find("<dict>");
    if (dict == std::string::npos) return entries;
    size_t pos = dict + 6;
    std::string tag, body;
    while (element(xml, pos, tag, body) && tag == "key") {
        const std::string key = unescape(body);
        if (!element(xml, pos, tag, body)) break;
        // Other value types are consumed but not stored; true and false store their tag name as
        // the text.
        if (tag == "string" || tag == "integer")
            entries.emplace_back(key, unescape(body));
        else if (tag == "true" || tag == "false")
            entries.emplace_back(key, tag);
    }
    return entries;
}

}  // namespace carbonstandin

using namespace carbonstandin;

extern "C" {

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
    entering("CFBundleGetBundleWithIdentifier");
    if (bundleID == nullptr) return nullptr;
    std::vector<std::string> roots;
    // The loaded modules are walked again on every call, so a bundle loaded later is found; the
    // first root whose identifier matches wins.
    dl_iterate_phdr(collectBundleRoots, &roots);
    for (const std::string& root : roots) {
        __CFBundle* bundle = bundleAt(root);
        auto id = bundle->info.find("CFBundleIdentifier");
        if (id != bundle->info.end() && id->second == textOf(bundleID)) return bundle;
    }
    return nullptr;
}

CFBundleRef CFBundleGetMainBundle(void) {
    entering("CFBundleGetMainBundle");
    // The test program lies in no bundle: its main bundle has no resources
    // and no translations.
    return bundleAt("");
}

CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef) {
    entering("CFBundleCopyLocalizedString");
    // A missing bundle is recorded as a fault but still answers the value or key below.
    if (bundle == nullptr) fail("CFBundleCopyLocalizedString without a bundle");
    // Only the main bundle, whose root is empty, consults the translations the test set.
    if (bundle != nullptr && bundle->root.empty()) {
        auto t = state().translations.find(textOf(key));
        if (t != state().translations.end()) return makeString(t->second);
    }
    // Fallback: a non-empty value, else the key; key "OK" with an empty value answers "OK". Each
    // result is a new string counted as live until released.
    const CFStringRef shown = value != nullptr && !textOf(value).empty() ? value : key;
    return makeString(textOf(shown));
}

}  // extern "C"
