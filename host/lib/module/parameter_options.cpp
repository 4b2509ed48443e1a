/*
 * Builds command-line option names from a module's terminology parameters. OptionNameFor turns one
 * name into a hyphenated lower-case word. ParameterOptionsFrom collects each key once across all
 * suites and events and counts how often each derived name occurs. It then keeps a --name only
 * where that name is unique, not taken and of a type the host can hold.
 */
#include "module/parameter_options.h"

#include <cctype>
#include <map>

#include "scripting/descriptor_text.h"

namespace qhost {

std::string OptionNameFor(const std::string& parameterName) {
    std::string out;
    bool pendingHyphen = false;
    char previous = 0;
    for (char ch : parameterName) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // A run of separators becomes one pending hyphen. Resetting previous keeps a capital right
        // after it from adding a second. Leading separators add none, because out is still empty.
        if (!std::isalnum(c)) {
            pendingHyphen = true;
            previous = 0;
            continue;
        }
        // A capital after a capital does not split, so "RGBMode" gives "rgbmode", while "r2D"
        // gives "r2-d".
        const bool caseChange = std::isupper(c) && previous != 0 &&
                                (std::islower(static_cast<unsigned char>(previous)) ||
                                 std::isdigit(static_cast<unsigned char>(previous)));
        if ((pendingHyphen || caseChange) && !out.empty()) out += '-';
        pendingHyphen = false;
        out += char(std::tolower(c));
        previous = ch;
    }
    return out;
}

std::vector<ParameterOption> ParameterOptionsFrom(const Terminology& terminology,
                                                  const std::set<std::string>& taken) {
    std::vector<ParameterOption> options;
    std::map<std::string, int> uses;
    for (const TerminologySuite& suite : terminology.suites) {
        for (const TerminologyEvent& event : suite.events) {
            for (const TerminologyParameter& p : event.parameters) {
                bool known = false;
                // A key seen earlier keeps its first parameter. Later repeats, even under other
                // names, are skipped and not counted in uses.
                for (const ParameterOption& o : options) known = known || o.key == p.key;
                if (known) continue;
                ParameterOption o;
                o.name = p.name;
                o.option = OptionNameFor(p.name);
                o.key = p.key;
                o.terminologyType = p.type;
                o.type = TypeFromTerminology(p.type);
                o.description = p.description;
                ++uses[o.option];
                options.push_back(o);
            }
        }
    }
    for (ParameterOption& o : options) {
        // Uses are counted over distinct keys, so two keys whose names reduce to the same option
        // both lose it.
        if (o.option.empty() || uses[o.option] > 1 || taken.count(o.option) != 0 || !o.type)
            o.option.clear();
        else
            o.option = "--" + o.option;
    }
    return options;
}

}  // namespace qhost
