// Recursive-descent parser for enable expressions. Precedence, lowest first:
//   ||   &&   == !=   < <= > >=   + -   * / %   unary ! -
// Binary operators group to the left. Primary values are integers, true,
// false, identifiers, "in (value, candidate, ...)" and parenthesised
// expressions. The tree's depth is bounded so that neither parsing nor
// evaluating hostile input can exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qhost {

// Deepest nesting of parentheses, "in" lists and prefix operators accepted,
// which bounds the parser's recursion.
constexpr int kMaxEnableNesting = 64;
// Deepest tree accepted (a long chain like "1+1+...+1" is deep without any
// nesting), which bounds the evaluator's recursion and the tree's teardown.
constexpr int kMaxEnableTreeDepth = 256;

enum class ExprKind { Integer, Variable, Not, Negate, Binary, In };

enum class BinaryOp {
    Or, And, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
    Add, Subtract, Multiply, Divide, Modulo,
};

const char* BinaryOpSpelling(BinaryOp op);

struct ExprNode {
    ExprKind kind = ExprKind::Integer;
    std::size_t column = 1;   // column of the operator, keyword or value
    int64_t value = 0;        // Integer
    std::string name;         // Variable
    BinaryOp op = BinaryOp::Or;  // Binary
    // Not/Negate: one operand. Binary: left, right. In: the value, then the
    // candidates.
    std::vector<std::unique_ptr<ExprNode>> operands;
    int depth = 1;            // levels of this subtree, counting itself
};

struct ParseResult {
    std::unique_ptr<ExprNode> root;    // set when the text parsed
    std::optional<std::string> error;  // otherwise the first error, with its column
};

ParseResult ParseEnableExpression(std::string_view text);

}  // namespace qhost
