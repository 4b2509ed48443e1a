/*
 * Builds an ExprNode tree from the lexer's tokens by recursive descent. ParseBinary walks the
 * BinaryLevels table, lowest precedence first, so one function serves all six binary levels. It
 * then falls through to ParseUnary and ParsePrimary for prefix operators, values, parentheses and
 * in lists. The first error message is kept in error_, and every failing step returns null, which
 * each caller passes straight up; Run therefore ends with either a whole tree or null plus that
 * message. Two limits bound hostile input: recursion_ counts active ParseUnary calls, and Finish
 * refuses any node whose subtree is deeper than kMaxEnableTreeDepth.
 */
#include "enable/enable_parser.h"

#include <algorithm>
#include <utility>

#include "enable/enable_lexer.h"

namespace qhost {

// Every enumerator has a case. The "?" after the switch is returned only for a value outside them.
const char* BinaryOpSpelling(BinaryOp op) {
    switch (op) {
        case BinaryOp::Or: return "||";
        case BinaryOp::And: return "&&";
        case BinaryOp::Equal: return "==";
        case BinaryOp::NotEqual: return "!=";
        case BinaryOp::Less: return "<";
        case BinaryOp::LessEqual: return "<=";
        case BinaryOp::Greater: return ">";
        case BinaryOp::GreaterEqual: return ">=";
        case BinaryOp::Add: return "+";
        case BinaryOp::Subtract: return "-";
        case BinaryOp::Multiply: return "*";
        case BinaryOp::Divide: return "/";
        case BinaryOp::Modulo: return "%";
    }
    return "?";
}

namespace {

using NodePtr = std::unique_ptr<ExprNode>;

// One precedence level: the tokens that belong to it and the operator each one builds.
struct BinaryLevel {
    struct Entry {
        TokenKind token;
        BinaryOp op;
    };
    std::vector<Entry> entries;
};

// Binary precedence levels, lowest first.
const std::vector<BinaryLevel>& BinaryLevels() {
    // As a function-local static, the table is built once, on first use.
    static const std::vector<BinaryLevel> levels = {
        {{{TokenKind::OrOr, BinaryOp::Or}}},
        {{{TokenKind::AndAnd, BinaryOp::And}}},
        {{{TokenKind::Equal, BinaryOp::Equal}, {TokenKind::NotEqual, BinaryOp::NotEqual}}},
        {{{TokenKind::Less, BinaryOp::Less},
          {TokenKind::LessEqual, BinaryOp::LessEqual},
          {TokenKind::Greater, BinaryOp::Greater},
          {TokenKind::GreaterEqual, BinaryOp::GreaterEqual}}},
        {{{TokenKind::Plus, BinaryOp::Add}, {TokenKind::Minus, BinaryOp::Subtract}}},
        {{{TokenKind::Star, BinaryOp::Multiply},
          {TokenKind::Slash, BinaryOp::Divide},
          {TokenKind::Percent, BinaryOp::Modulo}}},
    };
    return levels;
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    ParseResult Run() {
        ParseResult result;
        NodePtr root = ParseBinary(0);
        // A complete expression followed by anything but End is an error. For example, "1 2" fails
        // at column 3 with "found integer 2".
        if (root && Peek().kind != TokenKind::End) {
            Fail(Peek(), "expected an operator or end of expression, found " + DescribeToken(Peek()));
            // Dropping the tree means the result carries only the message.
            root.reset();
        }
        if (root) {
            result.root = std::move(root);
        } else {
            result.error = error_;
        }
        return result;
    }

private:
    // Never indexes past the vector, because the tokens end with End and Advance does not move
    // beyond it.
    const Token& Peek() const { return tokens_[position_]; }

    const Token& Advance() {
        const Token& token = tokens_[position_];
        if (token.kind != TokenKind::End) ++position_;
        return token;
    }

    NodePtr Fail(const Token& at, const std::string& what) {
        return FailAt(at.column, what);
    }

    NodePtr FailAt(std::size_t column, const std::string& what) {
        // Only the first failure is recorded. Callers that fail again while unwinding do not
        // overwrite it, so the message points at the real cause.
        if (error_.empty()) {
            error_ = "syntax error at column " + std::to_string(column) + ": " + what;
        }
        return nullptr;
    }

    NodePtr TooDeep(std::size_t column, int limit) {
        return FailAt(column, "expression is nested too deeply (more than " +
                                  std::to_string(limit) + " levels)");
    }

    // Gives a node its depth from its operands; refuses trees that are too deep.
    NodePtr Finish(NodePtr node) {
        int deepest = 0;
        // A node's depth is one more than its deepest operand; leaves keep the default of 1. In
        // "1+2*3" the '*' node has depth 2 and the '+' node depth 3.
        for (const NodePtr& operand : node->operands) deepest = std::max(deepest, operand->depth);
        node->depth = deepest + 1;
        if (node->depth > kMaxEnableTreeDepth) return TooDeep(node->column, kMaxEnableTreeDepth);
        return node;
    }

    NodePtr ParseBinary(std::size_t level) {
        const auto& levels = BinaryLevels();
        // Past the last binary level, the next step is the unary and primary grammar.
        if (level == levels.size()) return ParseUnary();
        // The loop builds left-associative trees. "8-3-2" becomes (8-3)-2, because each new node
        // takes the tree so far as its left operand.
        NodePtr left = ParseBinary(level + 1);
        while (left) {
            const Token& token = Peek();
            const auto& entries = levels[level].entries;
            const auto match = std::find_if(entries.begin(), entries.end(),
                                            [&](const auto& e) { return e.token == token.kind; });
            if (match == entries.end()) break;
            Advance();
            // The right operand is parsed one level higher, so a further operator of this same
            // level is picked up by the loop rather than nested on the right.
            NodePtr right = ParseBinary(level + 1);
            if (!right) return nullptr;
            auto node = std::make_unique<ExprNode>();
            node->kind = ExprKind::Binary;
            node->op = match->op;
            // A binary node's column is its operator's, so in "a / b" a division error points at
            // column 3.
            node->column = token.column;
            node->operands.push_back(std::move(left));
            node->operands.push_back(std::move(right));
            // Each operator in a chain adds one level. In "1+1+...+1", 255 plus signs reach depth
            // 256 and are accepted, and the 256th plus sign is refused here.
            left = Finish(std::move(node));
        }
        return left;
    }

    // Every recursive path (parentheses, "in" lists, prefix operators)
    // passes through here, so this is where the recursion is bounded.
    NodePtr ParseUnary() {
        const Token& token = Peek();
        // The count is checked before it is raised, so a call is refused only when more than
        // kMaxEnableNesting ParseUnary calls are already active.
        if (recursion_ > kMaxEnableNesting) return TooDeep(token.column, kMaxEnableNesting);
        ++recursion_;
        NodePtr node = ParseUnaryUnguarded();
        // Decremented on failure too, because failures come back as null rather than by unwinding,
        // which keeps the count balanced.
        --recursion_;
        return node;
    }

    NodePtr ParseUnaryUnguarded() {
        const Token& token = Peek();
        if (token.kind == TokenKind::Not || token.kind == TokenKind::Minus) {
            Advance();
            NodePtr operand = ParseUnary();
            if (!operand) return nullptr;
            auto node = std::make_unique<ExprNode>();
            // "-5" is a Negate node over the literal 5, and "--5" stacks two Negate nodes, each
            // going through ParseUnary's nesting count.
            node->kind = token.kind == TokenKind::Not ? ExprKind::Not : ExprKind::Negate;
            node->column = token.column;
            node->operands.push_back(std::move(operand));
            return Finish(std::move(node));
        }
        return ParsePrimary();
    }

    NodePtr ParsePrimary() {
        const Token& token = Peek();
        switch (token.kind) {
            case TokenKind::Integer:
            case TokenKind::KeywordTrue:
            case TokenKind::KeywordFalse: {
                Advance();
                auto node = std::make_unique<ExprNode>();
                node->kind = ExprKind::Integer;
                node->column = token.column;
                // true and false become plain integers 1 and 0, so the evaluator never sees a
                // separate boolean kind.
                node->value = token.kind == TokenKind::Integer ? token.value
                              : token.kind == TokenKind::KeywordTrue ? 1
                                                                      : 0;
                return node;
            }
            case TokenKind::Identifier: {
                Advance();
                auto node = std::make_unique<ExprNode>();
                node->kind = ExprKind::Variable;
                node->column = token.column;
                // Names are not checked here. EnableExpression::Parse runs FindUnknownIdentifier
                // on the finished tree.
                node->name = token.text;
                return node;
            }
            case TokenKind::LeftParen: {
                Advance();
                // Parentheses create no node, so "(1+2)" gives the same tree as "1+2". Their
                // nesting is bounded only by recursion_, not by Finish.
                NodePtr inner = ParseBinary(0);
                if (!inner) return nullptr;
                // The message names the opening parenthesis. For example, "(1+2" fails at column
                // 5, the End token, asking for ')' to close the '(' at column 1.
                if (!Expect(TokenKind::RightParen, "')' to close the '(' at column " +
                                                       std::to_string(token.column))) {
                    return nullptr;
                }
                return inner;
            }
            case TokenKind::KeywordIn:
                return ParseIn();
            default:
                return Fail(token, "expected a value, found " + DescribeToken(token));
        }
    }

    // in ( value , candidate { , candidate } )
    NodePtr ParseIn() {
        // The reference stays valid because tokens_ is never modified while parsing.
        const Token& keyword = Advance();
        if (!Expect(TokenKind::LeftParen, "'(' after 'in'")) return nullptr;
        auto node = std::make_unique<ExprNode>();
        node->kind = ExprKind::In;
        node->column = keyword.column;
        while (true) {
            // Each item is a full expression, including "||" or a nested in. A comma is not a
            // binary operator, so it ends the item.
            NodePtr item = ParseBinary(0);
            if (!item) return nullptr;
            node->operands.push_back(std::move(item));
            if (Peek().kind == TokenKind::Comma) {
                Advance();
                continue;
            }
            if (Peek().kind == TokenKind::RightParen) break;
            return Fail(Peek(), "expected ',' or ')' in the 'in' list, found " +
                                    DescribeToken(Peek()));
        }
        // Reached only with exactly one item, as in "in(x)". An empty "in()" has already failed
        // above with "expected a value, found ')'".
        if (node->operands.size() < 2) {
            return Fail(Peek(), "'in' needs a value and at least one candidate, found ')'");
        }
        // Consumes the ')' that ended the loop.
        Advance();
        return Finish(std::move(node));
    }

    // The token is consumed only when it matches. On a mismatch the position stays put, and the
    // first error is recorded.
    bool Expect(TokenKind kind, const std::string& what) {
        if (Peek().kind != kind) {
            Fail(Peek(), "expected " + what + ", found " + DescribeToken(Peek()));
            return false;
        }
        Advance();
        return true;
    }

    std::vector<Token> tokens_;
    std::size_t position_ = 0;
    // The number of ParseUnary calls currently on the stack.
    int recursion_ = 0;
    std::string error_;
};

}  // namespace

// A lexical error is returned unchanged and the parser never runs.
ParseResult ParseEnableExpression(std::string_view text) {
    LexResult lexed = Tokenize(text);
    if (lexed.error) {
        ParseResult result;
        result.error = std::move(lexed.error);
        return result;
    }
    return Parser(std::move(lexed.tokens)).Run();
}

}  // namespace qhost
