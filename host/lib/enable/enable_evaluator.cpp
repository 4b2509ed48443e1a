/*
 * Evaluates a parsed enable expression to an integer against facts about the document, or reports
 * an error naming the column of the node that failed. Identifiers resolve first to the document
 * variables below, then to the names of image modes. Evaluation recurses with a depth counter,
 * short-circuits and/or, and refuses 64-bit overflow and division by zero instead of computing
 * them. FindUnknownIdentifier walks the same tree without facts so bad names can be found before
 * any document is at hand.
 */
#include "enable/enable_evaluator.h"

#include "enable/enable_expression.h"

namespace qhost {

namespace {

struct ModeName {
    std::string_view name;
    int64_t number;
};

// Exact, case-sensitive names mapped to the host's mode numbers.
constexpr ModeName kModeNames[] = {
    {"BitmapMode", 0},        {"GrayScaleMode", 1},         {"IndexedMode", 2},
    {"RGBMode", 3},           {"CMYKMode", 4},              {"HSLMode", 5},
    {"HSBMode", 6},           {"MultichannelMode", 7},      {"DuotoneMode", 8},
    {"LabMode", 9},           {"Gray16Mode", 10},           {"RGB48Mode", 11},
    {"Lab48Mode", 12},        {"CMYK64Mode", 13},           {"DeepMultichannelMode", 14},
    {"Duotone16Mode", 15},    {"RGB96Mode", 16},            {"Gray32Mode", 17},
};

// With null facts each known name still yields a value (0), so IsDocumentVariable can test a name
// without a document. Flags are given as 1 or 0.
std::optional<int64_t> DocumentVariable(std::string_view name, const DocumentFacts* facts) {
    if (name == "PSHOP_ImageMode") return facts ? facts->imageMode : 0;
    if (name == "PSHOP_ImageDepth") return facts ? facts->depth : 0;
    if (name == "PSHOP_ImageWidth") return facts ? facts->width : 0;
    if (name == "PSHOP_ImageHeight") return facts ? facts->height : 0;
    if (name == "PSHOP_NumberOfChannels") return facts ? facts->channels : 0;
    if (name == "PSHOP_HasSelection") return facts ? (facts->hasSelection ? 1 : 0) : 0;
    if (name == "PSHOP_HasTransparency") return facts ? (facts->hasTransparency ? 1 : 0) : 0;
    return std::nullopt;
}

std::string At(std::size_t column) { return " at column " + std::to_string(column); }

EvaluationResult Fail(std::string message) {
    EvaluationResult result;
    result.error = std::move(message);
    return result;
}

EvaluationResult Value(int64_t value) {
    EvaluationResult result;
    result.value = value;
    return result;
}

class Evaluator {
public:
    explicit Evaluator(const DocumentFacts& facts) : facts_(facts) {}

    EvaluationResult Eval(const ExprNode& node, int depth) {
        // The parser bounds the tree; this keeps a hand-made tree from
        // recursing without limit all the same.
        if (depth > kMaxEnableTreeDepth) {
            return Fail("expression is nested too deeply" + At(node.column));
        }
        switch (node.kind) {
            case ExprKind::Integer:
                return Value(node.value);
            case ExprKind::Variable:
                // Document variables take precedence over mode names.
                if (auto value = DocumentVariable(node.name, &facts_)) return Value(*value);
                if (auto value = ImageModeNumber(node.name)) return Value(*value);
                return Fail("unknown identifier '" + node.name + "'" + At(node.column));
            case ExprKind::Not: {
                EvaluationResult operand = Eval(*node.operands.at(0), depth + 1);
                if (operand.error) return operand;
                return Value(operand.value == 0 ? 1 : 0);
            }
            case ExprKind::Negate: {
                EvaluationResult operand = Eval(*node.operands.at(0), depth + 1);
                if (operand.error) return operand;
                // The negation of INT64_MIN does not fit in int64_t.
                if (operand.value == INT64_MIN) {
                    return Fail("integer overflow in unary '-'" + At(node.column));
                }
                return Value(-operand.value);
            }
            case ExprKind::In:
                return EvalIn(node, depth);
            case ExprKind::Binary:
                return EvalBinary(node, depth);
        }
        return Fail("malformed expression" + At(node.column));
    }

private:
    // The subject is evaluated once and compared with each candidate in order; the first match
    // ends the search, so an error in a later candidate is never seen: 3 in (1, 3, 1 / 0) gives 1.
    EvaluationResult EvalIn(const ExprNode& node, int depth) {
        EvaluationResult subject = Eval(*node.operands.at(0), depth + 1);
        if (subject.error) return subject;
        for (std::size_t i = 1; i < node.operands.size(); ++i) {
            EvaluationResult candidate = Eval(*node.operands[i], depth + 1);
            if (candidate.error) return candidate;
            if (candidate.value == subject.value) return Value(1);
        }
        return Value(0);
    }

    EvaluationResult EvalBinary(const ExprNode& node, int depth) {
        EvaluationResult left = Eval(*node.operands.at(0), depth + 1);
        if (left.error) return left;
        // Short-circuit: the right operand is evaluated only when the left does not already decide
        // the result, so errors in it are skipped too.
        if (node.op == BinaryOp::Or && left.value != 0) return Value(1);
        if (node.op == BinaryOp::And && left.value == 0) return Value(0);
        EvaluationResult right = Eval(*node.operands.at(1), depth + 1);
        if (right.error) return right;
        const int64_t a = left.value;
        const int64_t b = right.value;
        int64_t out = 0;
        switch (node.op) {
            case BinaryOp::Or:
            case BinaryOp::And:
                // The left side has not decided the result, so the right side's truth does, as 1
                // or 0.
                return Value(b != 0 ? 1 : 0);
            case BinaryOp::Equal: return Value(a == b);
            case BinaryOp::NotEqual: return Value(a != b);
            case BinaryOp::Less: return Value(a < b);
            case BinaryOp::LessEqual: return Value(a <= b);
            case BinaryOp::Greater: return Value(a > b);
            case BinaryOp::GreaterEqual: return Value(a >= b);
            case BinaryOp::Add:
                // The builtins return true when the exact result does not fit in out.
                if (__builtin_add_overflow(a, b, &out)) return Overflow(node);
                return Value(out);
            case BinaryOp::Subtract:
                if (__builtin_sub_overflow(a, b, &out)) return Overflow(node);
                return Value(out);
            case BinaryOp::Multiply:
                if (__builtin_mul_overflow(a, b, &out)) return Overflow(node);
                return Value(out);
            case BinaryOp::Divide:
                if (b == 0) return Fail("division by zero" + At(node.column));
                if (a == INT64_MIN && b == -1) return Overflow(node);
                // C++ division truncates toward zero: -7 / 2 gives -3.
                return Value(a / b);
            case BinaryOp::Modulo:
                if (b == 0) return Fail("modulo by zero" + At(node.column));
                // Any value modulo -1 is 0, so the result is given directly; otherwise the sign
                // follows the dividend, so -7 % 2 gives -1.
                if (b == -1) return Value(0);  // INT64_MIN % -1 traps on some machines
                return Value(a % b);
        }
        return Fail("malformed expression" + At(node.column));
    }

    EvaluationResult Overflow(const ExprNode& node) {
        return Fail(std::string("integer overflow in '") + BinaryOpSpelling(node.op) + "'" +
                    At(node.column));
    }

    const DocumentFacts& facts_;
};

// Every operand is visited, including ones evaluation would skip, and the first unknown name in
// depth-first order is reported.
std::optional<std::string> FindUnknown(const ExprNode& node, int depth) {
    if (depth > kMaxEnableTreeDepth) return "expression is nested too deeply" + At(node.column);
    if (node.kind == ExprKind::Variable && !IsDocumentVariable(node.name) &&
        !ImageModeNumber(node.name)) {
        return "unknown identifier '" + node.name + "'" + At(node.column);
    }
    for (const auto& operand : node.operands) {
        if (auto error = FindUnknown(*operand, depth + 1)) return error;
    }
    return std::nullopt;
}

}  // namespace

// Depth starts at 1, the same count the parser's limit is compared against in FindUnknown.
EvaluationResult EvaluateEnableTree(const ExprNode& root, const DocumentFacts& facts) {
    return Evaluator(facts).Eval(root, 1);
}

std::optional<std::string> FindUnknownIdentifier(const ExprNode& root) {
    return FindUnknown(root, 1);
}

std::optional<int64_t> ImageModeNumber(std::string_view name) {
    for (const ModeName& mode : kModeNames) {
        if (mode.name == name) return mode.number;
    }
    return std::nullopt;
}

bool IsDocumentVariable(std::string_view name) {
    return DocumentVariable(name, nullptr).has_value();
}

}  // namespace qhost
