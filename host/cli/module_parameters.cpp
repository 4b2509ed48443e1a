/*
 * Picks the filter module out of the raw command line, loads it and turns its terminology into
 * parameter options, all before the parser runs. Load and terminology errors are stored in error
 * rather than thrown. find and describe then look parameters up by key with a linear scan,
 * returning the first match.
 */
#include "module_parameters.h"

#include <cstring>

#include "module/byte_reader.h"

namespace qcli {

const qhost::ParameterOption* ModuleParameters::find(uint32_t key) const {
    for (const qhost::ParameterOption& p : parameters)
        if (p.key == key) return &p;
    return nullptr;
}

std::string ModuleParameters::describe(uint32_t key) const {
    const qhost::ParameterOption* p = find(key);
    return p != nullptr ? p->name : std::string();
}

ModuleParameters LoadModuleParameters(int argc, char** argv, const std::set<std::string>& reserved) {
    ModuleParameters m;
    m.path = qhost::PluginModule::DefaultPath();
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Scanning stops at "--", and each later --plugin replaces an earlier one. A final
        // --plugin with no value after it is ignored.
        if (std::strcmp(arg, "--") == 0) break;
        if (std::strcmp(arg, "--plugin") == 0 && i + 1 < argc) m.path = argv[++i];
        else if (std::strncmp(arg, "--plugin=", 9) == 0) m.path = arg + 9;
    }
    // If Load throws, module stays null; if reading the terminology throws, module is set but
    // error is not empty. Either way known() is false.
    try {
        m.module = std::make_shared<qhost::PluginModule>(qhost::PluginModule::Load(m.path));
        m.parameters = qhost::ParameterOptionsFrom(m.module->terminology(), reserved);
    } catch (const qhost::ModuleError& e) {
        m.error = e.what();
    } catch (const qhost::ResourceFormatError& e) {
        m.error = "'" + m.path + "': " + e.what();
    }
    return m;
}

}  // namespace qcli
