// Syntax errors, nesting limits and garbage input: every bad text gives a
// message with its column, never a crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "enable/enable_expression.h"

namespace {

using qhost::DocumentFacts;
using qhost::EnableExpression;

// Returns a marker containing none of the expected messages when the text parses, so a text that
// wrongly parses fails the substring check.
std::string ParseError(const std::string& text) {
    auto parsed = EnableExpression::Parse(text);
    if (parsed) return "(parsed)";
    return parsed.error;
}

// Messages are matched as substrings, so a case may give only the start of a message. Columns
// count from 1, and at the end of input they point one past the last character: "" reports column
// 1, "   " column 4. Identifiers are case-sensitive, so 'rgbmode' is refused, and a literal one
// above the 64-bit maximum is too large.
TEST(EnableSyntax, BadInputsGiveMessagesWithTheColumn) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Texts with a control byte or NUL are built with an explicit length so the byte reaches the
    // parser, since a plain literal would end at the NUL. A byte outside ASCII is reported by its
    // hex value at its own column.
    const Case cases[] = {
        {"", "syntax error at column 1: expected a value, found end of expression"},
        {"   ", "syntax error at column 4: expected a value, found end of expression"},
        {"1 +", "syntax error at column 4: expected a value, found end of expression"},
        {"== 1", "syntax error at column 1: expected a value, found '=='"},
        {"!", "syntax error at column 2: expected a value, found end of expression"},
        {"(1 + 2", "syntax error at column 7: expected ')' to close the '(' at column 1, "
                   "found end of expression"},
        {"((1) + 2", "syntax error at column 9: expected ')' to close the '(' at column 1"},
        {"1 + 2)", "syntax error at column 6: expected an operator or end of expression, "
                   "found ')'"},
        {"1 2", "syntax error at column 3: expected an operator or end of expression, "
                "found integer 2"},
        {"PSHOP_ImageMode RGBMode", "syntax error at column 17: expected an operator or end "
                                    "of expression, found identifier 'RGBMode'"},
        {"true()", "syntax error at column 5: expected an operator or end of expression, "
                   "found '('"},
        {"in", "syntax error at column 3: expected '(' after 'in', found end of expression"},
        {"in 1, 2", "syntax error at column 4: expected '(' after 'in', found integer 1"},
        {"in ()", "syntax error at column 5: expected a value, found ')'"},
        {"in (1)", "syntax error at column 6: 'in' needs a value and at least one candidate"},
        {"in (1, 2", "syntax error at column 9: expected ',' or ')' in the 'in' list, found "
                     "end of expression"},
        {"in (1,, 2)", "syntax error at column 7: expected a value, found ','"},
        {"in (1, 2,)", "syntax error at column 10: expected a value, found ')'"},
        {"in (1 2)", "syntax error at column 7: expected ',' or ')' in the 'in' list, found "
                     "integer 2"},
        {"PSHOP_ImageDepth = 16", "syntax error at column 18: unexpected '=' (did you mean "
                                  "'=='?)"},
        {"1 | 0", "syntax error at column 3: unexpected '|' (did you mean '||'?)"},
        {"1 & 0", "syntax error at column 3: unexpected '&' (did you mean '&&'?)"},
        {"1 # 2", "syntax error at column 3: unexpected '#'"},
        {std::string("1 +\x01", 4), "syntax error at column 4: unexpected byte 0x01"},
        {"1 + \xC3\xA9", "syntax error at column 5: unexpected byte 0xC3"},
        {std::string("1\0 2", 4), "syntax error at column 2: unexpected byte 0x00"},
        {"12abc", "syntax error at column 3: unexpected 'a' after the number"},
        {"99999999999999999999", "syntax error at column 1: integer literal "
                                 "99999999999999999999 is too large"},
        {"1 + 9223372036854775808", "syntax error at column 5: integer literal "
                                    "9223372036854775808 is too large"},
        {"Foo == 1", "unknown identifier 'Foo' at column 1"},
        {"in (PSHOP_ImageMode, RGBMode, rgbmode)", "unknown identifier 'rgbmode' at column 31"},
        {"PSHOP_ImageDepth == 16 || pshop_imagedepth == 32",
         "unknown identifier 'pshop_imagedepth' at column 27"},
    };
    for (const Case& c : cases) {
        const std::string error = ParseError(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos)
            << "input: " << c.text << "\nerror: " << error;
    }
}

// An unknown name is refused even where the document's facts would never
// reach it, so the same module is not accepted for one image and not another.
TEST(EnableSyntax, UnknownIdentifierIsRefusedWhereverItStands) {
    // Both names are reported at the column where they start, though '||' and '&&' would never
    // evaluate them.
    EXPECT_EQ(ParseError("1 || Unreached"), "unknown identifier 'Unreached' at column 6");
    EXPECT_EQ(ParseError("0 && in (1, Mystery)"), "unknown identifier 'Mystery' at column 13");
}

// Builds the long inputs, up to a few million characters, for the depth tests.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(EnableSyntax, NestingIsBounded) {
    // 64 levels of parentheses are fine, 65 are refused at the value that
    // stands 65 levels deep.
    auto ok = EnableExpression::Parse(Repeat("(", 64) + "PSHOP_ImageDepth == 16" + Repeat(")", 64));
    ASSERT_TRUE(ok) << ok.error;
    EXPECT_EQ(ok.expression->Evaluate(DocumentFacts{3, 16, 1, 1, 3, false, false}).available,
              true);
    // Compared exactly, not as a substring, so both the limit of 64 and the column must match.
    EXPECT_EQ(ParseError(Repeat("(", 65) + "1" + Repeat(")", 65)),
              "syntax error at column 66: expression is nested too deeply (more than 64 levels)");

    // Hostile depths: refused, not a stack overflow.
    EXPECT_NE(ParseError(Repeat("(", 1000000) + "1").find("nested too deeply"), std::string::npos);
    // Unary '!' and '-' and each 'in (' count as a nesting level just as '(' does, so a million of
    // any of them is refused at the limit, before the end of input is reached.
    EXPECT_NE(ParseError(Repeat("!", 1000000) + "1").find("nested too deeply"), std::string::npos);
    EXPECT_NE(ParseError(Repeat("-", 1000000) + "1").find("nested too deeply"), std::string::npos);
    EXPECT_NE(ParseError(Repeat("in (", 1000000) + "1").find("nested too deeply"),
              std::string::npos);
}

// Parentheses are limited to 64 levels, while the tree as a whole may be 256 deep.
TEST(EnableSyntax, LongChainsAreBoundedToo) {
    // A chain is deep without nesting: 254 additions and a comparison make a
    // tree 256 levels deep, one more addition is refused.
    auto ok = EnableExpression::Parse("1" + Repeat("+1", 254) + " == 255");
    ASSERT_TRUE(ok) << ok.error;
    // Default facts suffice: the expression reads none of them, and 255 ones sum to 255.
    EXPECT_EQ(ok.expression->Evaluate(DocumentFacts{}).available, true);
    // The text '1' plus 255 '+1' is 511 characters, so after the space the '==' lands at column
    // 513; it would make the tree 257 deep and is refused there.
    EXPECT_EQ(ParseError("1" + Repeat("+1", 255) + " == 256"),
              "syntax error at column 513: expression is nested too deeply (more than 256 levels)");
    // A million '||' are refused the same way, since each operator in the chain adds a level.
    EXPECT_NE(ParseError("1" + Repeat(" || 0", 1000000)).find("nested too deeply"),
              std::string::npos);

    // A long "in" list is flat and fine.
    std::string list = "in (PSHOP_ImageMode";
    // 100,000 candidates from 1000 upward, none of which can equal a mode of 3 or 4.
    for (int i = 0; i < 100000; ++i) list += ", " + std::to_string(1000 + i);
    list += ", RGBMode)";
    auto wide = EnableExpression::Parse(list);
    ASSERT_TRUE(wide) << wide.error;
    // Mode 3 matches only RGBMode, the last candidate, so the whole list is scanned; mode 4
    // matches nothing.
    EXPECT_EQ(wide.expression->Evaluate(DocumentFacts{3, 8, 1, 1, 3, false, false}).available,
              true);
    EXPECT_EQ(wide.expression->Evaluate(DocumentFacts{4, 8, 1, 1, 4, false, false}).available,
              false);
}

// Parses and evaluates, checking only that the outcome is well formed:
// exactly one of a value and a message, and messages that say where.
void CheckWellFormed(const std::string& text) {
    auto parsed = EnableExpression::Parse(text);
    if (!parsed) {
        ASSERT_FALSE(parsed.error.empty());
        ASSERT_NE(parsed.error.find("column"), std::string::npos) << parsed.error;
        return;
    }
    ASSERT_TRUE(parsed.error.empty());
    // Three documents stress evaluation: an ordinary 8-bit one, one with zero size and channels so
    // any division by them fails, and one at the 64-bit extremes so products and negations
    // overflow.
    const DocumentFacts documents[] = {
        {3, 8, 640, 480, 3, false, false},
        {14, 16, 0, 0, 0, true, true},
        {17, 32, INT64_MAX, INT64_MIN, 1, true, false},
    };
    for (const DocumentFacts& facts : documents) {
        auto decision = parsed.expression->Evaluate(facts);
        // Exactly one holds: a decision exists when, and only when, the error text is empty.
        ASSERT_NE(decision.available.has_value(), !decision.error.empty()) << text;
        if (!decision) {
            ASSERT_NE(decision.error.find("column"), std::string::npos) << decision.error;
        }
    }
}

// A fixed seed makes each failing text reproducible; lengths run from 0 to 80 and bytes take any
// value, NUL included.
TEST(EnableSyntax, RandomBytesNeverCrash) {
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> length(0, 80);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20000; ++round) {
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : text) c = static_cast<char>(byte(random));
        CheckWellFormed(text);
        // CheckWellFormed's ASSERTs return only from the helper, so the test stops here on the
        // first fatal failure instead of running on.
        if (HasFatalFailure()) return;
    }
}

TEST(EnableSyntax, RandomTokenSoupNeverCrashes) {
    // Pieces of the language itself reach far deeper into the parser and
    // evaluator than random bytes do.
    const char* pieces[] = {
        "(", ")", "(", ")", ",", "in", "in (", "true", "false", "!", "-", "+", "*", "/", "%",
        "||", "&&", "==", "!=", "<", "<=", ">", ">=", "0", "1", "16", "-1",
        "9223372036854775807", "PSHOP_ImageMode", "PSHOP_ImageDepth", "PSHOP_ImageWidth",
        "PSHOP_ImageHeight", "PSHOP_NumberOfChannels", "PSHOP_HasSelection",
        "PSHOP_HasTransparency", "RGBMode", "Gray32Mode", "Unknown", " ", "=", "|", "&",
    };
    // The count comes from the array itself; '(' and ')' are listed twice, so they are drawn twice
    // as often as any other piece.
    const int pieceCount = static_cast<int>(sizeof pieces / sizeof pieces[0]);
    std::mt19937 random(77u);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> pick(0, pieceCount - 1);
    int parsedCount = 0;
    for (int round = 0; round < 50000; ++round) {
        std::string text;
        const int n = length(random);
        for (int i = 0; i < n; ++i) {
            text += pieces[pick(random)];
            // Half the pieces get a following space; without one, neighbours glue together, e.g.
            // '=' and '=' become '==', or '1' and '16' become the literal 116.
            if (random() % 2) text += ' ';
        }
        CheckWellFormed(text);
        if (HasFatalFailure()) return;
        // Parsed a second time only to count successes, since CheckWellFormed does not report
        // whether its text parsed.
        parsedCount += EnableExpression::Parse(text) ? 1 : 0;
    }
    // The soup must exercise the evaluator, not only the error paths.
    EXPECT_GT(parsedCount, 100);
}

}  // namespace
