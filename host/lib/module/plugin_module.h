// module/: what the host knows of a filter module: loading it, reading its
// property list and scripting terminology, turning its parameters into
// the tool's options, and deciding whether it is offered for a document.
//
// A loaded filter module: the shared library, its entry point and its
// resources. Move-only; unloading happens when the object goes away.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/plugin_entry.h"
#include "module/property_list.h"
#include "module/terminology.h"

namespace qhost {

class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PluginModule {
public:
    // Loads the module and validates its property list. Throws ModuleError
    // with a one-line reason naming the file.
    static PluginModule Load(const std::string& path);

    PluginModule(PluginModule&&) noexcept;
    PluginModule& operator=(PluginModule&&) noexcept;
    ~PluginModule();

    const std::string& path() const { return path_; }
    PluginMainProc entry() const { return entry_; }
    const PluginProperties& properties() const { return properties_; }
    const std::vector<uint8_t>& propertyListImage() const { return propertyList_; }
    // Parses the terminology on demand; throws ModuleError when absent or
    // malformed.
    Terminology terminology() const;

    // The module file that sits beside the running program.
    static std::string DefaultPath();

private:
    struct Library;
    PluginModule(std::string path, std::unique_ptr<Library> library);

    std::string path_;
    std::unique_ptr<Library> library_;
    PluginMainProc entry_ = nullptr;
    std::vector<uint8_t> propertyList_;
    std::vector<uint8_t> terminology_;
    PluginProperties properties_;
};

}  // namespace qhost
