/*
 * Builds the text a run prints about its grade. OutOfRangeWarnings walks the script's float items
 * and, for each key that has a range, compares the given value with what EngineValue passes to the
 * engine, warning when they differ. GradeSummary lists the recorded values that the module exposes
 * as options. Names are aligned to a common width, and each line is labelled with the source the
 * grade records, or "remembered" when a registry entry's descriptor holds the key, or otherwise
 * "default".
 */
#include "grade_summary.h"

#include <algorithm>
#include <cmath>

#include "scripting/descriptor_text.h"

namespace qcli {

namespace {

// True when any registry entry's descriptor holds the key, whatever the value stored there; it is
// consulted only after grade.sources had no source for the key.
bool Remembered(const qhost::RegistryEntries& entries, uint32_t key) {
    for (const auto& [name, entry] : entries)
        if (entry.descriptor.find(key) != nullptr) return true;
    return false;
}

// Falls back to the key's text when the module has no parameter for it, so a line can still name
// the value.
std::string NameOf(const ModuleParameters& module, uint32_t key) {
    const qhost::ParameterOption* p = module.find(key);
    return p != nullptr ? p->name : qhost::KeyText(key);
}

}  // namespace

std::vector<std::string> OutOfRangeWarnings(const ModuleParameters& module, const qhost::Descriptor& script) {
    std::vector<std::string> warnings;
    for (const qhost::DescriptorItem& item : script.items) {
        if (item.type != qhost::DescriptorItem::Type::Float) continue;
        const std::optional<ParameterRange> range = RangeOf(item.key);
        if (!range) continue;
        const double used = EngineValue(*range, item.floatValue);
        // A value inside the engine's range comes back unchanged and gives no warning. A NaN never
        // compares equal, so it is always reported, along with the default that replaces it.
        if (used == item.floatValue) continue;
        warnings.push_back(NameOf(module, item.key) + " " + ShortNumber(item.floatValue) +
                           " is outside the engine's range (" + ParameterRangeText(item.key) + "); " +
                           ShortNumber(used) + " is used");
    }
    return warnings;
}

std::vector<std::string> GradeSummary(const ModuleParameters& module, const qhost::Descriptor& used,
                                      const ApplyGrade& grade) {
    std::vector<std::string> lines = {"Values used:"};
    // The width counts every key the module names, including ones the next loop skips. Each
    // printed name was therefore counted, and width - name.size() never underflows.
    size_t width = 0;
    for (const qhost::DescriptorItem& item : used.items)
        if (module.find(item.key) != nullptr) width = std::max(width, NameOf(module, item.key).size());
    for (const qhost::DescriptorItem& item : used.items) {
        const qhost::ParameterOption* p = module.find(item.key);
        // The preview's zoom and window size ride along: not part of the grade.
        if (p == nullptr || p->option.empty() || (!RangeOf(item.key) && item.key != FourCC("ignS"))) continue;
        const auto given = grade.sources.find(item.key);
        // The source comes from the first of three places that applies. Any source the grade
        // recorded for the key wins; failing that, a key held in any registry entry reads
        // "remembered"; anything else reads "default".
        const std::string source = given != grade.sources.end() ? given->second
                                   : Remembered(grade.remembered, item.key) ? "remembered"
                                                                            : "default";
        const std::string name = NameOf(module, item.key);
        lines.push_back("  " + name + std::string(width - name.size() + 2, ' ') + qhost::ValueText(item) + "  (" +
                        source + ")");
    }
    return lines;
}

}  // namespace qcli
