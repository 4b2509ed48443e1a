// quillantrix registry show | clear: what the registry file remembers
// between runs, and forgetting it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "scripting/action_file.h"
#include "commands.h"
#include "exit_codes.h"
#include "imagefile/image_error.h"
#include "imagefile/image_temp_file.h"
#include "scripting/registry_file.h"
#include "registry_session.h"

namespace qcli {

namespace {

// Both show and clear write their options into this one shared object.
struct RegistryOptions {
    std::string registry;
    std::string plugin;  // read before parsing, by LoadModuleParameters
};

// Reads the file without changing it. No result means there is no file yet, which is reported
// apart from a file that exists but is empty. Each item is printed with the module's name for its
// key, or an empty name when the module does not know the key.
int Show(const RegistryOptions& o, const ModuleParameters& module) {
    std::string path;
    std::optional<qhost::RegistryEntries> entries;
    try {
        path = qhost::RegistryFilePath(o.registry);
        entries = qhost::PeekRegistryFile(path);
    } catch (const qhost::RegistryFileError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }
    std::cout << "Registry file: " << path << "\n";
    if (!entries || entries->empty()) {
        std::cout << (entries ? "Nothing is remembered.\n" : "Nothing is remembered (there is no registry file yet).\n");
        return kExitSuccess;
    }
    for (const auto& [key, entry] : *entries) {
        std::cout << "Entry " << key << ":\n";
        for (const qhost::DescriptorItem& item : entry.descriptor.items)
            std::cout << "  " << qhost::FormatActionLine(item, module.describe(item.key)) << "\n";
    }
    return kExitSuccess;
}

// Loads the file before removing anything, so the loader's warnings are shown and canSave decides
// whether the file may be touched at all. A file the loader moved aside, or one holding no
// entries, is reported as remembering nothing.
int Clear(const RegistryOptions& o) {
    std::string path;
    try {
        path = qhost::RegistryFilePath(o.registry);
    } catch (const qhost::RegistryFileError& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }
    // A file that cannot be understood is moved aside rather than removed;
    // a link keeps pointing where it did and the file it names goes.
    qhost::RegistryLoad load;
    try {
        load = qhost::LoadRegistryFile(path);
        // Resolving links after the load makes the removal act on the file a link names, leaving
        // the link itself in place.
        path = qhost::FollowLinks(path);
    } catch (const std::exception& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }
    for (const std::string& w : load.warnings) Warn(w);
    if (!load.canSave) {
        std::cerr << "quillantrix: " << qhost::QuotedPath(path) << " was left as it is\n";
        return kExitFileError;
    }
    // When the loader moved the file aside there is nothing left at the path. An empty registry's
    // file is removed, and the result of that removal is not checked.
    if (!load.movedTo.empty() || load.entries.empty()) {
        std::cout << "Nothing is remembered in " << path << ".\n";
        if (load.movedTo.empty()) std::remove(path.c_str());
        return kExitSuccess;
    }
    if (std::remove(path.c_str()) != 0) {
        std::cerr << "quillantrix: cannot remove " << qhost::QuotedPath(path) << ": " << std::strerror(errno) << "\n";
        return kExitFileError;
    }
    std::cout << "Forgot the remembered values in " << path << ".\n";
    return kExitSuccess;
}

}  // namespace

// The runner returns -1 unless registry was chosen, then dispatches to whichever nested subcommand
// parsed. It returns kExitUsage when neither did.
CommandRunner AddRegistryCommand(CLI::App& app, const ModuleParameters& module) {
    auto o = std::make_shared<RegistryOptions>();
    CLI::App* cmd = app.add_subcommand("registry", "Show or forget the values remembered between runs");
    cmd->require_subcommand(1);
    CLI::App* show = cmd->add_subcommand("show", "Print the remembered entry");
    CLI::App* clear = cmd->add_subcommand("clear", "Forget the remembered entry");
    for (CLI::App* sub : {show, clear}) {
        sub->add_option("--registry", o->registry, "Registry file (default: the one in the configuration folder)");
        sub->add_option("--plugin", o->plugin, "Filter module whose parameter names are shown");
    }
    return [cmd, show, clear, o, &module]() {
        if (!cmd->parsed()) return -1;
        if (show->parsed()) return Show(*o, module);
        if (clear->parsed()) return Clear(*o);
        return int(kExitUsage);
    };
}

}  // namespace qcli
