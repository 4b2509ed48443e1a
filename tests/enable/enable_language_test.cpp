// Values, precedence and evaluation errors of the enable-expression language.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "enable/enable_evaluator.h"
#include "enable/enable_expression.h"
#include "enable/enable_parser.h"

namespace {

using qhost::DocumentFacts;
using qhost::EnableExpression;

// A Lab document (mode 9) at 16 bits, 640 by 480, 4 channels, with a selection and no
// transparency; DocumentVariables reads back exactly these values, and later tests rely on mode 9
// and 4 channels.
DocumentFacts SampleFacts() {
    DocumentFacts facts;
    facts.imageMode = 9;
    facts.depth = 16;
    facts.width = 640;
    facts.height = 480;
    facts.channels = 4;
    facts.hasSelection = true;
    facts.hasTransparency = false;
    return facts;
}

// The integer an expression yields, or the error, as text for comparison.
std::string ValueOf(const std::string& text, const DocumentFacts& facts = SampleFacts()) {
    // Calls the parser and evaluator directly, below the facade, to see the raw integer instead of
    // a yes/no; the two prefixes tell a parse failure from an evaluation failure.
    qhost::ParseResult parsed = qhost::ParseEnableExpression(text);
    if (parsed.error) return "parse error: " + *parsed.error;
    qhost::EvaluationResult result = qhost::EvaluateEnableTree(*parsed.root, facts);
    if (result.error) return "error: " + *result.error;
    return std::to_string(result.value);
}

struct ValueCase {
    const char* text;
    const char* value;
};

// Traced from the cases: unary '-', '!' and 'in (...)' bind tightest, then * / %, then + -, then <
// >, then == !=, then &&, then ||, with binary operators left-associative. So "2 == 2 < 3" is 2 ==
// 1, giving 0, and "3 > 2 > 1" is 1 > 1, giving 0.
TEST(EnableLanguage, PrecedenceAndAssociativity) {
    const ValueCase cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"10 - 3 - 2", "5"},
        {"100 / 10 / 5", "2"},
        {"17 % 5 * 2", "4"},
        {"2 * 3 % 4", "2"},
        {"1 - 2 - 3", "-4"},
        {"-2 * 3", "-6"},
        {"2 * -3", "-6"},
        {"- -3", "3"},
        {"-(2 + 3)", "-5"},
        {"!0 + 1", "2"},
        {"!(0 + 1)", "0"},
        {"2 == 2 < 3", "0"},
        {"3 > 2 > 1", "0"},
        {"1 < 2 == 1", "1"},
        {"1 + 1 == 2", "1"},
        {"1 || 0 && 0", "1"},
        {"0 && 0 || 1", "1"},
        {"0 == 0 && 2 > 1", "1"},
        {"1 != 2 != 0", "1"},
        {"in (1, 1) + 1", "2"},
        {"!in (1, 2, 3)", "1"},
        {"-in (2, 2)", "-1"},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(ValueOf(c.text), c.value) << c.text;
}

TEST(EnableLanguage, IntegerAndLogicalValues) {
    // Division and remainder truncate toward zero: -7 / 2 is -3 and 7 % -3 is 1. Logical operators
    // and 'in' yield only 0 or 1. The minimum value is built by subtraction because its literal is
    // refused, and its remainder by -1 is 0 rather than an error. Tabs, newlines and carriage
    // returns count as spaces, and tokens need no spaces between them.
    const ValueCase cases[] = {
        {"7 / 2", "3"},
        {"-7 / 2", "-3"},
        {"-7 % 3", "-1"},
        {"7 % -3", "1"},
        {"2 || 0", "1"},
        {"5 && 7", "1"},
        {"0 || 0", "0"},
        {"!5", "0"},
        {"!!5", "1"},
        {"true + true", "2"},
        {"false", "0"},
        {"9223372036854775807", "9223372036854775807"},
        {"0 - 9223372036854775807 - 1", "-9223372036854775808"},
        {"(0 - 9223372036854775807 - 1) % -1", "0"},
        {"in (3, 1, 2, 3)", "1"},
        {"in (4, 1, 2, 3)", "0"},
        {"in (1 + 1, 5 - 3)", "1"},
        {"in (in (2, 2), 0, 1)", "1"},
        {"\t1\n+\r2 ", "3"},
        {"in(PSHOP_ImageMode,LabMode)&&PSHOP_ImageDepth==16", "1"},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(ValueOf(c.text), c.value) << c.text;
}

TEST(EnableLanguage, DocumentVariables) {
    const ValueCase cases[] = {
        {"PSHOP_ImageMode", "9"},
        {"PSHOP_ImageDepth", "16"},
        {"PSHOP_ImageWidth", "640"},
        {"PSHOP_ImageHeight", "480"},
        {"PSHOP_NumberOfChannels", "4"},
        {"PSHOP_HasSelection", "1"},
        {"PSHOP_HasTransparency", "0"},
        {"PSHOP_ImageWidth * PSHOP_ImageHeight", "307200"},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(ValueOf(c.text), c.value) << c.text;

    // 2^40 times 2^20 is 2^60, which still fits in 64 bits, so sizes this large multiply without
    // overflow.
    DocumentFacts huge = SampleFacts();
    huge.width = int64_t{1} << 40;
    huge.height = int64_t{1} << 20;
    huge.hasTransparency = true;
    EXPECT_EQ(ValueOf("PSHOP_ImageWidth * PSHOP_ImageHeight", huge), "1152921504606846976");
    EXPECT_EQ(ValueOf("PSHOP_HasTransparency", huge), "1");
}

TEST(EnableLanguage, ImageModeNamesAreTheHostsNumbers) {
    const char* names[] = {
        "BitmapMode",    "GrayScaleMode", "IndexedMode",      "RGBMode",
        "CMYKMode",      "HSLMode",       "HSBMode",          "MultichannelMode",
        "DuotoneMode",   "LabMode",       "Gray16Mode",       "RGB48Mode",
        "Lab48Mode",     "CMYK64Mode",    "DeepMultichannelMode", "Duotone16Mode",
        "RGB96Mode",     "Gray32Mode",
    };
    // The names map to 0 to 17 in the same order as ImageModeName's list.
    for (int mode = 0; mode < 18; ++mode) {
        EXPECT_EQ(ValueOf(names[mode]), std::to_string(mode)) << names[mode];
    }
}

TEST(EnableLanguage, LogicalOperatorsStopAtTheDecidingOperand) {
    // A guarded division is never evaluated, so it is no error.
    EXPECT_EQ(ValueOf("0 && 1 / 0"), "0");
    EXPECT_EQ(ValueOf("1 || 1 % 0"), "1");
    EXPECT_EQ(ValueOf("in (1, 1, 1 / 0)"), "1");
    DocumentFacts zeroWidth = SampleFacts();
    zeroWidth.width = 0;
    // With width 0 the left operand is 0, so 100 / 0 is never computed and the whole is 0.
    EXPECT_EQ(ValueOf("PSHOP_ImageWidth != 0 && 100 / PSHOP_ImageWidth < 1", zeroWidth), "0");
    // Unguarded, the same divisions fail.
    EXPECT_EQ(ValueOf("1 && 1 / 0"), "error: division by zero at column 8");
    // 'in' compares candidates in order until one matches: here 1 is not 2, so the third candidate
    // is evaluated and its '/' at column 13 fails.
    EXPECT_EQ(ValueOf("in (1, 2, 1 / 0)"), "error: division by zero at column 13");
}

TEST(EnableLanguage, EvaluationErrorsNameTheOperatorAndColumn) {
    // Each column is the failing operator's, counted from 1. In the long product SampleFacts gives
    // 640*480*640*480*640*480, about 2.9e16, and the sixth '*', at column 116, multiplies by 640
    // past the 64-bit limit.
    const ValueCase cases[] = {
        {"1 / 0", "error: division by zero at column 3"},
        {"1 % (PSHOP_ImageDepth - 16)", "error: modulo by zero at column 3"},
        {"9223372036854775807 + 1", "error: integer overflow in '+' at column 21"},
        {"-9223372036854775807 - 2", "error: integer overflow in '-' at column 22"},
        {"4611686018427387904 * 2", "error: integer overflow in '*' at column 21"},
        {"-(0 - 9223372036854775807 - 1)", "error: integer overflow in unary '-' at column 1"},
        {"(0 - 9223372036854775807 - 1) / -1", "error: integer overflow in '/' at column 31"},
        {"PSHOP_ImageWidth * PSHOP_ImageHeight * PSHOP_ImageWidth * PSHOP_ImageHeight * "
         "PSHOP_ImageWidth * PSHOP_ImageHeight * PSHOP_ImageWidth",
         "error: integer overflow in '*' at column 116"},
        {"Nonsense + 1", "error: unknown identifier 'Nonsense' at column 1"},
    };
    // At this level an unknown name is caught only when evaluated, hence the 'error:' prefix; the
    // facade refuses it while parsing, as the syntax tests show.
    for (const ValueCase& c : cases) EXPECT_EQ(ValueOf(c.text), c.value) << c.text;
}

// The facade turns an evaluation error into a failed result with no decision: 4 channels make the
// divisor 4 - 4 = 0, and the '/' stands at column 18.
TEST(EnableExpressionFacade, EvaluationErrorComesBackAsMessage) {
    auto parsed = EnableExpression::Parse("PSHOP_ImageDepth / (PSHOP_NumberOfChannels - 4) > 1");
    ASSERT_TRUE(parsed) << parsed.error;
    auto failed = parsed.expression->Evaluate(SampleFacts());
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.available.has_value());
    // The facade's message carries no prefix; 'error:' is added only by ValueOf.
    EXPECT_EQ(failed.error, "division by zero at column 18");

    DocumentFacts threeChannels = SampleFacts();
    threeChannels.channels = 3;
    auto decided = parsed.expression->Evaluate(threeChannels);
    ASSERT_TRUE(decided) << decided.error;
    EXPECT_EQ(*decided.available, false);  // 16 / -1 = -16
    EXPECT_TRUE(decided.error.empty());
}

// Availability is the value's truth: 640, -1 and 9 - 1 = 8 offer the filter; transparency 0, the
// literal 0 and 9 - 9 = 0 refuse it.
TEST(EnableExpressionFacade, AnyNonZeroValueMeansAvailable) {
    DocumentFacts facts = SampleFacts();
    for (const char* text : {"PSHOP_ImageWidth", "-1", "PSHOP_ImageMode - 1"}) {
        auto parsed = EnableExpression::Parse(text);
        ASSERT_TRUE(parsed) << parsed.error;
        EXPECT_EQ(parsed.expression->Evaluate(facts).available, true) << text;
    }
    for (const char* text : {"PSHOP_HasTransparency", "0", "PSHOP_ImageMode - 9"}) {
        auto parsed = EnableExpression::Parse(text);
        ASSERT_TRUE(parsed) << parsed.error;
        EXPECT_EQ(parsed.expression->Evaluate(facts).available, false) << text;
    }
}

}  // namespace
