// enable/: the enable-expression language of a module's properties:
// lexer, parser and evaluator, with this header as the one way in.
//
// A filter module's enable expression as the host uses it: parsed once from
// the module's properties, then evaluated for each document to decide
// whether the filter is offered. Nothing here throws: every failure comes
// back as a message.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qhost {

struct ExprNode;

// What the host knows of the document a filter would run on.
struct DocumentFacts {
    int imageMode = 3;   // the host's mode number (RGBMode)
    int depth = 8;       // bits per channel: 8, 16 or 32
    int64_t width = 0, height = 0;
    int channels = 3;
    bool hasSelection = false, hasTransparency = false;
};

struct EnableDecision;
struct ParsedEnableExpression;

class EnableExpression {
public:
    // The expression, or a message naming the column of the first syntax
    // error or unknown identifier.
    static ParsedEnableExpression Parse(std::string_view text) noexcept;

    // Whether the filter is available for the document, or why the
    // expression could not be evaluated for it.
    EnableDecision Evaluate(const DocumentFacts& facts) const noexcept;

    const std::string& Text() const { return text_; }

private:
    EnableExpression(std::string text, std::shared_ptr<const ExprNode> root);

    std::string text_;
    std::shared_ptr<const ExprNode> root_;  // immutable, shared by copies
};

struct ParsedEnableExpression {
    std::optional<EnableExpression> expression;  // set on success
    std::string error;                           // set on failure
    explicit operator bool() const { return expression.has_value(); }
};

struct EnableDecision {
    std::optional<bool> available;  // set on success
    std::string error;              // set on failure
    explicit operator bool() const { return available.has_value(); }
};

// A readable name of a host image mode: "RGB", "Grayscale", "RGB 16-bit",
// ...; an unknown mode reads "mode N".
std::string ImageModeName(int mode);

// The same for a document whose depth may differ from the mode's own (an
// RGB document at 16 bits is "RGB 16-bit").
std::string ImageModeName(int mode, int depth);

}  // namespace qhost
