/*
 * Splits an enable expression into tokens in one left-to-right pass. It skips whitespace, then
 * reads identifiers (treating in, true and false as keywords), decimal integers and operators. It
 * stops at the first character it cannot use, with a message naming that character's 1-based
 * column. A successful result always ends with an End token, which the parser's Peek and Advance
 * depend on to stop without running past the vector. DescribeToken renders tokens for the parser's
 * messages.
 */
#include "enable/enable_lexer.h"

#include <cstdio>

namespace qhost {

namespace {

// Only ASCII letters and underscore start an identifier. Any byte from 0x80 up falls through to
// operator matching and is reported as unexpected.
bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierPart(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string ErrorAt(std::size_t column, const std::string& what) {
    return "syntax error at column " + std::to_string(column) + ": " + what;
}

// A character as a message shows it: printable ASCII quoted, anything else
// as its byte value.
std::string ShowCharacter(char c) {
    // The cast to unsigned char makes bytes above 0x7F print as 0x80..0xFF instead of negative
    // values. The range starts at 0x21, so space and control characters are shown by value rather
    // than as a blank quote.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte <= 0x7e) {
        return std::string("'") + c + "'";
    }
    char buffer[16];
    // Sixteen bytes hold the longest result, "byte 0xFF", together with its terminator.
    std::snprintf(buffer, sizeof buffer, "byte 0x%02X", static_cast<unsigned>(byte));
    return buffer;
}

// A spelling is matched as a prefix at the current position. The first entry that matches wins,
// which is why the table's order matters.
struct Operator {
    std::string_view spelling;
    TokenKind kind;
};

// Two-character operators first so that "<=" is not read as "<" "=".
constexpr Operator kOperators[] = {
    {"||", TokenKind::OrOr},   {"&&", TokenKind::AndAnd},       {"==", TokenKind::Equal},
    {"!=", TokenKind::NotEqual}, {"<=", TokenKind::LessEqual}, {">=", TokenKind::GreaterEqual},
    {"(", TokenKind::LeftParen}, {")", TokenKind::RightParen}, {",", TokenKind::Comma},
    {"!", TokenKind::Not},     {"<", TokenKind::Less},          {">", TokenKind::Greater},
    {"+", TokenKind::Plus},    {"-", TokenKind::Minus},         {"*", TokenKind::Star},
    {"/", TokenKind::Slash},   {"%", TokenKind::Percent},
};

}  // namespace

LexResult Tokenize(std::string_view text) {
    LexResult result;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Columns are 1-based: the first character is column 1.
        const std::size_t column = i + 1;
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        Token token;
        token.column = column;
        if (IsIdentifierStart(c)) {
            // Reading is greedy, so "inx" is one identifier rather than the keyword in followed by
            // x.
            std::size_t end = i + 1;
            while (end < text.size() && IsIdentifierPart(text[end])) ++end;
            token.text = std::string(text.substr(i, end - i));
            if (token.text == "in") {
                token.kind = TokenKind::KeywordIn;
            } else if (token.text == "true") {
                token.kind = TokenKind::KeywordTrue;
            } else if (token.text == "false") {
                token.kind = TokenKind::KeywordFalse;
            } else {
                token.kind = TokenKind::Identifier;
            }
            i = end;
        } else if (IsDigit(c)) {
            std::size_t end = i;
            int64_t value = 0;
            bool tooLarge = false;
            while (end < text.size() && IsDigit(text[end])) {
                const int digit = text[end] - '0';
                // The check runs before multiplying: value * 10 + digit fits exactly when value <=
                // (INT64_MAX - digit) / 10. So 9223372036854775807 is accepted, and
                // 9223372036854775808 trips at its last digit, because 922337203685477580 >
                // 922337203685477579. Digits are still consumed after the flag is set, so the
                // message quotes the whole literal. Minus is a separate token, so no literal is
                // ever negative.
                if (value > (INT64_MAX - digit) / 10) tooLarge = true;
                if (!tooLarge) value = value * 10 + digit;
                ++end;
            }
            // A letter straight after digits is refused at the letter's own column; "12px" reports
            // 'p' at column 3. This check comes before the overflow check, so an oversized literal
            // followed by a letter reports the letter.
            if (end < text.size() && IsIdentifierStart(text[end])) {
                result.error = ErrorAt(end + 1, "unexpected " + ShowCharacter(text[end]) +
                                                    " after the number");
                return result;
            }
            if (tooLarge) {
                result.error = ErrorAt(column, "integer literal " +
                                                   std::string(text.substr(i, end - i)) +
                                                   " is too large");
                return result;
            }
            token.kind = TokenKind::Integer;
            token.text = std::string(text.substr(i, end - i));
            token.value = value;
            i = end;
        } else {
            bool matched = false;
            for (const Operator& op : kOperators) {
                // substr stops at the end of the text, so a single trailing '|' cannot match "||"
                // and instead falls through to the error below.
                if (text.substr(i, op.spelling.size()) == op.spelling) {
                    token.kind = op.kind;
                    token.text = std::string(op.spelling);
                    i += op.spelling.size();
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                std::string what = "unexpected " + ShowCharacter(c);
                // Single '|', '&' and '=' are not operators, so the message suggests the doubled
                // form.
                if (c == '|') what += " (did you mean '||'?)";
                if (c == '&') what += " (did you mean '&&'?)";
                if (c == '=') what += " (did you mean '=='?)";
                result.error = ErrorAt(column, what);
                return result;
            }
        }
        result.tokens.push_back(std::move(token));
    }
    Token end;
    end.kind = TokenKind::End;
    // The End token's column is one past the last character, so for "a" it is column 2, and
    // "expected ..." errors at the end point there.
    end.column = text.size() + 1;
    result.tokens.push_back(std::move(end));
    return result;
}

// Keywords and operators fall to the default case and are quoted by their text, such as "'in'" or
// "'<='".
std::string DescribeToken(const Token& token) {
    switch (token.kind) {
        case TokenKind::End:
            return "end of expression";
        case TokenKind::Identifier:
            return "identifier '" + token.text + "'";
        case TokenKind::Integer:
            return "integer " + token.text;
        default:
            return "'" + token.text + "'";
    }
}

}  // namespace qhost
