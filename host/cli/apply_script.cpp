/*
 * Builds the filter's scripting descriptor from three sources: parameter options and --set
 * strings, each recorded once per key along with where it came from, and an optional action file
 * whose items are checked against the module's parameter types. The action file's descriptor is
 * the base. Every given parameter is then parsed by its type and put over that base. Bad input is
 * reported as UsageError or ActionFileError, carrying the option, --set text or action-file line
 * at fault.
 */
#include "apply_script.h"

#include "scripting/action_file.h"
#include "scripting/descriptor_text.h"
#include "imagefile/image_error.h"
#include "usage_error.h"

namespace qcli {

namespace {

// Only parameters that have a type are listed, comma-separated, since only those can be set.
std::string KeyList(const ModuleParameters& module) {
    std::string s;
    for (const qhost::ParameterOption& p : module.parameters)
        if (p.type) s += (s.empty() ? "" : ", ") + qhost::KeyText(p.key);
    return s;
}

// The parameter and value of one --set KEY=VALUE.
std::pair<const qhost::ParameterOption*, std::string> ParseSet(const ModuleParameters& module,
                                                               const std::string& set) {
    // The split is at the first '=', so a value may itself hold '=': "K=a=b" gives key text "K"
    // and value "a=b".
    const size_t eq = set.find('=');
    if (eq == std::string::npos) throw UsageError("--set takes KEY=VALUE (got '" + set + "')");
    const std::string keyText = set.substr(0, eq);
    const std::optional<uint32_t> key = qhost::KeyFromText(keyText);
    const qhost::ParameterOption* p = key ? module.find(*key) : nullptr;
    // A key the module knows but without a type is refused like an unknown one.
    if (p == nullptr || !p->type)
        throw UsageError("--set: '" + keyText + "' is not a parameter key of this filter; the keys are " +
                         KeyList(module));
    return {p, set.substr(eq + 1)};
}

}  // namespace

qhost::Descriptor BuildScript(const ModuleParameters& module, const ScriptInputs& inputs) {
    // The value given for each key and where it came from.
    struct Given {
        std::string value;
        std::string source;
    };
    std::map<uint32_t, Given> given;
    auto give = [&given](const qhost::ParameterOption& p, const std::string& value, const std::string& source) {
        // emplace keeps the first value, so a second one for the same key, whether from an option
        // or a --set, is a usage error naming both sources.
        auto [it, added] = given.emplace(p.key, Given{value, source});
        if (!added)
            throw UsageError(qhost::KeyText(p.key) + " (" + p.name + ") is given twice: " + it->second.source +
                             " and " + source);
    };
    for (const auto& [key, value] : inputs.options) {
        const qhost::ParameterOption* p = module.find(key);
        // Option keys the module does not find are passed over.
        if (p != nullptr) give(*p, value, p->option);
    }
    for (const std::string& set : inputs.sets) {
        auto [p, value] = ParseSet(module, set);
        give(*p, value, "--set " + set);
    }

    qhost::Descriptor script;
    if (!inputs.actionPath.empty()) {
        const qhost::Action action = qhost::ReadActionFile(inputs.actionPath);
        for (const qhost::ActionItem& i : action.items) {
            // Keys the terminology does not name (the preview's window size)
            // go to the filter as written.
            const qhost::ParameterOption* p = module.find(i.item.key);
            // Only items whose key the module knows with a type are checked; a type mismatch
            // throws with the item's line in the action file.
            if (p != nullptr && p->type && *p->type != i.item.type)
                throw qhost::ActionFileError(
                    i.line, "action file " + qhost::QuotedPath(inputs.actionPath) + ", line " + std::to_string(i.line) + ": " +
                                qhost::KeyText(i.item.key) + " (" + p->name + ") takes a " +
                                qhost::TypeName(*p->type) + " value, not " + qhost::TypeName(i.item.type));
        }
        script = action.descriptor();
    }

    // Walking module.parameters rather than the map of given values is what puts the items in the
    // terminology's order.
    for (const qhost::ParameterOption& p : module.parameters) {
        const auto it = given.find(p.key);
        if (it == given.end()) continue;
        qhost::DescriptorItem item;
        const std::string why = qhost::ParseItemValue(p.key, *p.type, it->second.value, item);
        // The message starts with the option or --set that gave the value, so the user sees which
        // one to correct.
        if (!why.empty()) throw UsageError(it->second.source + ": '" + it->second.value + "' " + why);
        script.put(item);
    }
    return script;
}

}  // namespace qcli
