/*
 * Finds and loads the built filter modules for the Windows tests, each at most once per program.
 * Load takes the folder from QUILLANTRIX_BIN_DIR, or else the running program's own folder. It
 * loads the file there and looks up its PluginMain export, recording a readable error instead of
 * failing. Each accessor keeps its result in a function-local static, so the first call loads and
 * every later call gets the same result, even after a failure. No code here unloads a module.
 */
#include "plugin_module.h"

#include <windows.h>

#include <vector>

namespace {

std::wstring EnvironmentValue(const wchar_t* name) {
    // The first call returns the size including the terminator, and the second the length without
    // it. For a six-character value, needed is 7 and length is 6. A length not below needed means
    // the value grew between the calls, and the result is then empty.
    const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(length < needed ? length : 0);
    return value;
}

std::wstring ProgramFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // No module path at all falls back to the current folder.
        if (length == 0) return L".";
        if (length < path.size()) {
            std::wstring file(path.data(), length);
            const size_t slash = file.find_last_of(L"\\/");
            return slash == std::wstring::npos ? L"." : file.substr(0, slash);
        }
        // GetModuleFileNameW fills the whole buffer when the path is cut short, so a length equal
        // to the size means trying again with twice the room.
        path.resize(path.size() * 2);
    }
}

std::string Narrow(const std::wstring& text) {
    // Two passes: the first measures the UTF-8 size and the second converts. An empty or
    // unconvertible text gives an empty string.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(size > 0 ? size : 0, '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                              narrow.data(), size, nullptr, nullptr);
    return narrow;
}

LoadedPlugin Load(const wchar_t* fileName) {
    LoadedPlugin plugin;
    std::wstring folder = EnvironmentValue(L"QUILLANTRIX_BIN_DIR");
    if (folder.empty()) folder = ProgramFolder();
    const std::wstring path = folder + L"\\" + fileName;
    plugin.path = Narrow(path);
    HMODULE module = ::LoadLibraryW(path.c_str());
    if (module == nullptr) {
        plugin.error = "LoadLibrary(" + plugin.path + ") failed with error " +
                       std::to_string(::GetLastError());
        return plugin;
    }
    plugin.entry = reinterpret_cast<PluginMainProc>(
        reinterpret_cast<void*>(::GetProcAddress(module, "PluginMain")));
    if (plugin.entry == nullptr) plugin.error = plugin.path + " exports no PluginMain";
    return plugin;
}

}  // namespace

const LoadedPlugin& ThePlugin() {
    static const LoadedPlugin plugin = Load(L"Quillantrix.8bf");
    return plugin;
}

const LoadedPlugin& ThePaintFaultPlugin() {
    static const LoadedPlugin plugin = Load(L"QuillantrixPaintFault.8bf");
    return plugin;
}
