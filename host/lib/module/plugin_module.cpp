/*
 * Loads a filter module as a shared library and reads what the host needs from it. A
 * platform-specific Library wraps the handle, symbol lookup and resource fetching. Load opens the
 * library, copies and parses the property list, validates it, resolves this platform's entry
 * point, and copies the terminology resource when the list names one. The PluginModule owns the
 * Library, so the code stays loaded while the object lives, and the terminology is parsed only on
 * request.
 */
#include "module/plugin_module.h"

#include "module/byte_reader.h"
#include "resources/plugin_identity.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#include <climits>
#endif

namespace qhost {

#if defined(_WIN32)

struct PluginModule::Library {
    HMODULE module = nullptr;
    // Freeing here ties the loaded code to this object; entry_ points into it, so the entry point
    // is usable only while the owning PluginModule lives.
    ~Library() {
        if (module != nullptr) FreeLibrary(module);
    }
    // Turns GetLastError into text, trimming trailing line breaks and full stops. When the system
    // has no message, the numeric code is used instead.
    static std::string LastError() {
        DWORD code = GetLastError();
        char buf[512] = {};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       0, buf, sizeof buf, nullptr);
        std::string s = buf;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
        if (s.empty()) s = "error " + std::to_string(code);
        return s;
    }
    bool open(const std::string& path, std::string& why) {
        module = LoadLibraryA(path.c_str());
        if (module == nullptr) why = LastError();
        return module != nullptr;
    }
    void* symbol(const char* name) const {
        return reinterpret_cast<void*>(GetProcAddress(module, name));
    }
    // The resource is copied out. An absent or unlockable resource gives an empty vector, which
    // Load treats as missing.
    std::vector<uint8_t> resource(const char* type, int id) const {
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
        if (found == nullptr) return {};
        HGLOBAL loaded = LoadResource(module, found);
        DWORD size = SizeofResource(module, found);
        const uint8_t* data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
        if (data == nullptr) return {};
        return std::vector<uint8_t>(data, data + size);
    }
};

#else

struct PluginModule::Library {
    void* module = nullptr;
    ~Library() {
        if (module != nullptr) dlclose(module);
    }
    bool open(const std::string& path, std::string& why) {
        // A path without a slash would make dlopen search the library path.
        std::string p = path.find('/') == std::string::npos ? "./" + path : path;
        // RTLD_NOW resolves every symbol at load time, so unresolved references fail here rather
        // than at the first call.
        module = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* e = dlerror();
            why = e ? e : "cannot be loaded";
        }
        return module != nullptr;
    }
    void* symbol(const char* name) const { return dlsym(module, name); }
    // Resources of a Linux module are two exported symbols: the image and
    // its size.
    std::vector<uint8_t> resource(const char* type, int) const {
        // The id is ignored. A "PiPL" request reads FilterPropertyList and FilterPropertyListSize;
        // any other type reads FilterTerminology and FilterTerminologySize.
        std::string base = std::string(type) == "PiPL" ? "FilterPropertyList" : "FilterTerminology";
        auto* data = static_cast<const uint8_t*>(symbol(base.c_str()));
        auto* size = static_cast<const unsigned int*>(symbol((base + "Size").c_str()));
        if (data == nullptr || size == nullptr) return {};
        // The size symbol is read as an unsigned int holding the byte count.
        return std::vector<uint8_t>(data, data + *size);
    }
};

#endif

PluginModule::PluginModule(std::string path, std::unique_ptr<Library> library)
    : path_(std::move(path)), library_(std::move(library)) {}

PluginModule::PluginModule(PluginModule&&) noexcept = default;
PluginModule& PluginModule::operator=(PluginModule&&) noexcept = default;
PluginModule::~PluginModule() = default;

// Every failure throws ModuleError naming the path in quotes. The property list must be parsed and
// validated before the entry key is looked up, because .at would throw out_of_range for a list
// without this platform's entry.
PluginModule PluginModule::Load(const std::string& path) {
    auto library = std::make_unique<Library>();
    std::string why;
    if (!library->open(path, why)) throw ModuleError("cannot load '" + path + "': " + why);
    // The Library moves into m before any further check, so a throw below destroys m and unloads
    // the library.
    PluginModule m(path, std::move(library));
    m.propertyList_ = m.library_->resource("PiPL", QUILLANTRIX_PIPL_ID);
    if (m.propertyList_.empty())
        throw ModuleError("'" + path + "' is not a filter module: it has no property list");
    try {
        m.properties_ = ParsePropertyList(m.propertyList_);
    } catch (const ResourceFormatError& e) {
        throw ModuleError("'" + path + "' has a malformed " + e.what());
    }
    std::string invalid = ValidateProperties(m.properties_);
    if (!invalid.empty()) throw ModuleError("'" + path + "' is refused: " + invalid);
    // .at cannot throw here, since ValidateProperties refuses a list without this platform's key.
    const std::string& symbol = m.properties_.entryPoints.at(ThisPlatformEntryKey());
    m.entry_ = reinterpret_cast<PluginMainProc>(m.library_->symbol(symbol.c_str()));
    if (m.entry_ == nullptr)
        throw ModuleError("'" + path + "' does not export its entry point " + symbol);
    // With no terminology reference, or an id of zero, nothing is fetched, so terminology() throws
    // later.
    int terminologyID = m.properties_.terminology ? m.properties_.terminology->terminologyID : 0;
    if (terminologyID != 0) m.terminology_ = m.library_->resource("aete", terminologyID);
    return m;
}

// Parses anew on every call; nothing is cached.
Terminology PluginModule::terminology() const {
    if (terminology_.empty()) throw ModuleError("'" + path_ + "' has no scripting terminology");
    try {
        return ParseTerminology(terminology_);
    } catch (const ResourceFormatError& e) {
        throw ModuleError("'" + path_ + "' has a malformed " + e.what());
    }
}

// Builds the path beside the running executable. On Windows a failed lookup returns 0, giving an
// empty name and "." as the directory. On Linux, readlink does not terminate its result, so the
// length n is used, and a failure also falls back to ".".
std::string PluginModule::DefaultPath() {
#if defined(_WIN32)
    char buf[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    std::string exe(buf, n);
    size_t slash = exe.find_last_of("\\/");
    std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
    return dir + "\\Quillantrix.8bf";
#else
    char buf[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, size_t(n)) : std::string();
    size_t slash = exe.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
    return dir + "/Quillantrix.so";
#endif
}

}  // namespace qhost
