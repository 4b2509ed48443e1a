// Splits a filter module's enable expression into tokens. Every token keeps
// the 1-based column of its first character so that messages can point at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qhost {

enum class TokenKind {
    Identifier,
    Integer,
    KeywordIn,
    KeywordTrue,
    KeywordFalse,
    LeftParen,
    RightParen,
    Comma,
    OrOr,
    AndAnd,
    Not,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    End,  // after the last character; its column is length + 1
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;     // the characters as written
    int64_t value = 0;    // for Integer
    std::size_t column = 1;
};

struct LexResult {
    std::vector<Token> tokens;          // ends with an End token when no error
    std::optional<std::string> error;   // the first lexical error, with its column
};

LexResult Tokenize(std::string_view text);

// How a token reads in a message: "'||'", "identifier 'Foo'", "integer 12",
// "end of expression".
std::string DescribeToken(const Token& token);

}  // namespace qhost
