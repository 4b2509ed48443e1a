/*
 * Wraps the lexer, parser and evaluator behind EnableExpression. Parse runs the parser, rejects
 * any tree that names an unknown identifier, and keeps the text together with the shared tree.
 * Evaluate runs the evaluator on that tree for one document and turns a non-zero value into
 * availability. Both catch every exception and return it as a message, which is what lets them be
 * noexcept. ImageModeName turns a host mode number into a readable name through the kModes table.
 */
#include "enable/enable_expression.h"

#include <exception>
#include <utility>

#include "enable/enable_evaluator.h"
#include "enable/enable_parser.h"

namespace qhost {

namespace {

struct ModeDescription {
    const char* family;
    int depth;  // the bits per channel the mode itself stands for
};

// Each entry's position is the mode number ImageModeName looks up; entry 3 is RGB, matching
// DocumentFacts' default of 3. Reordering or removing entries changes the name of every mode after
// it.
constexpr ModeDescription kModes[] = {
    {"Bitmap", 8},         {"Grayscale", 8}, {"Indexed", 8},  {"RGB", 8},
    {"CMYK", 8},           {"HSL", 8},       {"HSB", 8},      {"Multichannel", 8},
    {"Duotone", 8},        {"Lab", 8},       {"Grayscale", 16}, {"RGB", 16},
    {"Lab", 16},           {"CMYK", 16},     {"Multichannel", 16}, {"Duotone", 16},
    {"RGB", 32},           {"Grayscale", 32},
};

constexpr int kModeCount = static_cast<int>(sizeof kModes / sizeof kModes[0]);

// Depth 8 adds no suffix: ("RGB", 8) gives "RGB" and ("RGB", 16) gives "RGB 16-bit".
std::string Describe(const char* family, int depth) {
    std::string name = family;
    if (depth != 8) name += " " + std::to_string(depth) + "-bit";
    return name;
}

ParsedEnableExpression ParseFailure(std::string message) {
    ParsedEnableExpression result;
    result.error = std::move(message);
    return result;
}

EnableDecision DecisionFailure(std::string message) {
    EnableDecision result;
    result.error = std::move(message);
    return result;
}

}  // namespace

EnableExpression::EnableExpression(std::string text, std::shared_ptr<const ExprNode> root)
    : text_(std::move(text)), root_(std::move(root)) {}

ParsedEnableExpression EnableExpression::Parse(std::string_view text) noexcept {
    try {
        ParseResult parsed = ParseEnableExpression(text);
        if (parsed.error) return ParseFailure(std::move(*parsed.error));
        // A result with neither a tree nor a message is reported as an empty expression at column
        // 1.
        if (!parsed.root) return ParseFailure("syntax error at column 1: empty expression");
        // Unknown names are refused here, at parse time, so a module's mistake shows up once
        // rather than on every evaluation.
        if (auto unknown = FindUnknownIdentifier(*parsed.root)) {
            return ParseFailure(std::move(*unknown));
        }
        ParsedEnableExpression result;
        result.expression = EnableExpression(std::string(text), std::move(parsed.root));
        return result;
    } catch (const std::exception& e) {
        return ParseFailure(std::string("could not parse the enable expression: ") + e.what());
    } catch (...) {
        return ParseFailure("could not parse the enable expression");
    }
}

EnableDecision EnableExpression::Evaluate(const DocumentFacts& facts) const noexcept {
    try {
        // A moved-from EnableExpression has lost its tree, so this reports an error instead of
        // dereferencing null.
        if (!root_) return DecisionFailure("no expression to evaluate");
        EvaluationResult evaluated = EvaluateEnableTree(*root_, facts);
        if (evaluated.error) return DecisionFailure(std::move(*evaluated.error));
        EnableDecision result;
        // Any non-zero value counts as available. For example, "width" on a 512-pixel-wide
        // document gives 512, so the filter is offered.
        result.available = evaluated.value != 0;
        return result;
    } catch (const std::exception& e) {
        return DecisionFailure(std::string("could not evaluate the enable expression: ") +
                               e.what());
    } catch (...) {
        return DecisionFailure("could not evaluate the enable expression");
    }
}

std::string ImageModeName(int mode) {
    // Out-of-range numbers are named by value, so 42 gives "mode 42" and -1 gives "mode -1".
    if (mode < 0 || mode >= kModeCount) return "mode " + std::to_string(mode);
    return Describe(kModes[mode].family, kModes[mode].depth);
}

std::string ImageModeName(int mode, int depth) {
    if (mode < 0 || mode >= kModeCount) return "mode " + std::to_string(mode);
    // Only 16 and 32 override the mode's own depth. ImageModeName(3, 16) gives "RGB 16-bit", while
    // ImageModeName(10, 8) keeps entry 10's depth of 16 and gives "Grayscale 16-bit".
    const int shown = (depth == 16 || depth == 32) ? depth : kModes[mode].depth;
    return Describe(kModes[mode].family, shown);
}

}  // namespace qhost
