// The filter's parameters as command-line options, named from the module's
// own scripting terminology: "brightAdjust" becomes --bright-adjust,
// "R luma coef" --r-luma-coef.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scripting/descriptor.h"
#include "module/terminology.h"

namespace qhost {

struct ParameterOption {
    std::string name;         // as the terminology names it
    std::string option;       // "--brightness"; empty when the name gives none
    uint32_t key = 0;
    uint32_t terminologyType = 0;  // 'doub', 'long', 'bool', ...
    // The descriptor type of the values; none when this host cannot hold
    // the terminology's type (the parameter can then not be set).
    std::optional<DescriptorItem::Type> type;
    std::string description;
};

// Lower case, with spaces, other punctuation and each change from a lower
// case letter or digit to an upper case letter turned into one hyphen:
// "brightAdjust" -> "bright-adjust", "luminance comp" -> "luminance-comp".
std::string OptionNameFor(const std::string& parameterName);

// The parameters of every event of the terminology, each key once, in the
// terminology's order. Option names in `taken` (without the dashes), and
// names given twice, are left empty: such a parameter is set by key only.
std::vector<ParameterOption> ParameterOptionsFrom(const Terminology& terminology,
                                                  const std::set<std::string>& taken = {});

}  // namespace qhost
