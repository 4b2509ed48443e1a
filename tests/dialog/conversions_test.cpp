// The pairs' conversions: slider positions, the fields' texts on both
// builds, and reading typed text back on both builds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "dialog/control_table.h"
#include "dialog/parameter_from_text.h"
#include "dialog/parameter_text.h"
#include "dialog/slider_position.h"

namespace {

// Infinity and NaN appear in several tables below, for positions, texts and reading.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// filled is the rounded position, which fills on both builds and typing on Windows use. typedMac
// is the truncated position for typing on macOS.
struct PositionCase {
    int row;
    double value;
    int32_t filled;     // both builds, and typed on Windows
    int32_t typedMac;   // typed on macOS
};

// Row 0 has scale 100 and range 0..200, so 1.33 gives 133. Row 6 has scale 10000: 0.7152 rounds to
// 7152 but truncates to 7151, so the product lies just below 7152. Likewise 0.005 rounds to 1 and
// truncates to 0. Values past either end and infinities pin to the ends. NaN goes to the low end,
// 0 on row 0 and 100 on row 7.
TEST(SliderPositions, RoundedForFillsAndWindowsTruncatedForMacTypingPinnedInRange) {
    const PositionCase cases[] = {
        {0, 1.33, 133, 133},        {1, 15.5, 155, 155},     {6, 0.7152, 7152, 7151},
        {0, 5.0, 200, 200},         {3, 5.0, 300, 300},      {0, -0.3, 0, 0},
        {5, 0.0, 100, 100},         {0, 0.004, 0, 0},        {0, 0.005, 1, 0},
        {0, 1e300, 200, 200},       {0, -1e300, 0, 0},       {0, kInf, 200, 200},
        {0, -kInf, 0, 0},           {0, kNaN, 0, 0},         {7, kNaN, 100, 100},
        {1, 2147483647.0, 300, 300}, {2, 0.75, 75, 75},      {7, 0.0722, 722, 722},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " value " + std::to_string(c.value));
        const double scale = SldrScaleGUI.at(c.row);
        const int32_t low = SldrLowGUI.at(c.row), high = SldrHighGUI.at(c.row);
        EXPECT_EQ(roundedSliderPosition(c.value, scale, low, high), c.filled);
        EXPECT_EQ(truncatedSliderPosition(c.value, scale, low, high), c.typedMac);
    }
}

// With each row's default, the rounded position must land on these numbers. For example, row 5's
// default 0.2126 at scale 10000 gives 2126.
TEST(SliderPositions, TheDefaultsSitWhereTheTableSays) {
    const int32_t expected[kParameterCount] = {100, 0, 75, 100, 100, 2126, 7152, 722};
    for (int row = 0; row < kParameterCount; ++row)
        EXPECT_EQ(roundedSliderPosition(DefaultGUI.at(row), SldrScaleGUI.at(row), SldrLowGUI.at(row),
                                        SldrHighGUI.at(row)),
                  expected[row])
            << "row " << row;
}

struct TextCase {
    double value;
    const char* mac;
    const char* windows;
};

// The macOS text keeps six significant digits: 12.3456789 becomes "12.3457" and 2147483647 becomes
// "2.14748e+09". The Windows text keeps at most five decimals and always shows a fractional part:
// 5 becomes "5.0", 0.999999 becomes "1.0" and 0.1234549 becomes "0.12345".
TEST(FieldText, PercentGOnMacAndDoubleToStringOnWindows) {
    const TextCase cases[] = {
        {1.0, "1", "1.0"},
        {0.0, "0", "0.0"},
        {0.75, "0.75", "0.75"},
        {0.0722, "0.0722", "0.0722"},
        {0.2126, "0.2126", "0.2126"},
        {15.5, "15.5", "15.5"},
        {1.33, "1.33", "1.33"},
        {5.0, "5", "5.0"},
        {0.00001, "1e-05", "0.00001"},
        {-1.5, "-1.5", "-1.5"},
        {12.3456789, "12.3457", "12.34568"},
        {0.999999, "0.999999", "1.0"},
        {0.1234549, "0.123455", "0.12345"},
        {2147483647.0, "2.14748e+09", "2147483647.0"},
        {1e20, "1e+20", "100000000000000000000.0"},
        {kInf, "inf", "inf"},
        {-kInf, "-inf", "-inf"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(parameterText(c.value, platformMac), c.mac) << c.value;
        EXPECT_EQ(parameterText(c.value, platformWindows), c.windows) << c.value;
    }
    EXPECT_EQ(parameterText(kNaN, platformWindows), "nan");
    // On macOS only the presence of "nan" is checked, since how the sign of NaN prints is left to
    // the platform.
    EXPECT_NE(parameterText(kNaN, platformMac).find("nan"), std::string::npos);
}

TEST(FieldText, WindowsWritesTheWholeIntegerPartOfAnyFiniteValueAndCutsTheFieldAt254) {
    // 1e300 is 1000000000000000052504760255204420248704468581108... exactly.
    const std::string huge = DoubleToString(1e300, 5);
    // 303 characters are 301 integer digits followed by ".0".
    ASSERT_EQ(huge.size(), 303u);
    EXPECT_EQ(huge.substr(0, 40), "1000000000000000052504760255204420248704");
    EXPECT_EQ(huge.substr(301), ".0");
    // The field's text is the first 254 characters of that string.
    EXPECT_EQ(StuffDoubleText(1e300), huge.substr(0, 254));
    EXPECT_EQ(DoubleToString(-std::numeric_limits<double>::max(), 5).size(), 312u);  // sign, 309 digits, ".0"
    EXPECT_EQ(StuffDoubleText(-std::numeric_limits<double>::max()).size(), kFieldTextLimit);
    // 9007199254740993 is 2^53 + 1. It is not representable, and the literal becomes 2^53, so its
    // text ends in 992.
    EXPECT_EQ(DoubleToString(9007199254740993.0, 5), "9007199254740992.0");
    EXPECT_EQ(DoubleToString(123456.789, 5), "123456.789");
}

struct MacReadCase {
    const char* text;
    double value;
};

// Reading takes the number at the start of the text and yields 0 when there is none. "1,5" stops
// at the comma and gives 1, and "2e" gives 2. "1e-400" underflows to 0. The test expects 0 for
// "inf", "nan" and "0x10".
TEST(TypedTextOnMac, TheNumberAtTheStartAndZeroForNoNumber) {
    const MacReadCase cases[] = {
        {"5", 5.0},       {"0.7152", 0.7152}, {"", 0.0},       {"abc", 0.0},     {"1,5", 1.0},
        {"-2", -2.0},     {"--2", 0.0},       {"- 1.5", 0.0},  {" 1.5x", 1.5},   {".5", 0.5},
        {"+3", 3.0},      {"-", 0.0},         {".", 0.0},      {"1e3", 1000.0},  {"2e", 2.0},
        {"1e-400", 0.0},  {"inf", 0.0},       {"nan", 0.0},    {"1.05", 1.05},   {"0x10", 0.0},
    };
    for (const MacReadCase& c : cases) EXPECT_EQ(macTextToDouble(c.text), c.value) << '"' << c.text << '"';
    // Overflow gives signed infinity, as does a run of 400 nines.
    EXPECT_EQ(macTextToDouble("1e400"), kInf);
    EXPECT_EQ(macTextToDouble("-1e400"), -kInf);
    EXPECT_EQ(macTextToDouble(std::string(400, '9')), kInf);
}

struct FetchCase {
    const char* text;
    double value;
    fetchResult result;
};

// Brightness: slider 0..200, default 1.0. The range handed over is the
// slider's, in positions, exactly as the field handler passes it.
TEST(TypedTextOnWindows, FetchDoubleOrDefaultReadsMinusSignsAndBothDecimalMarks) {
    // "-2" and "250" are out of range against 0..200, while "5" is in range. A text without a
    // number leaves the default 1.0 and reports fetchUnreadable. A part too large, such as
    // "12345678901", is capped at 2147483647.
    const FetchCase cases[] = {
        {"1,5", 1.5, fetchInRange},
        {"-2", -2.0, fetchOutOfRange},
        {"--2", 2.0, fetchInRange},
        {"- 1.5", -1.5, fetchOutOfRange},
        {"1.05", 1.05, fetchInRange},
        {"5", 5.0, fetchInRange},
        {"250", 250.0, fetchOutOfRange},
        {"", 1.0, fetchUnreadable},
        {"abc", 1.0, fetchUnreadable},
        {".", 1.0, fetchUnreadable},
        {"-", 1.0, fetchUnreadable},
        {"1.x", 1.0, fetchInRange},
        {"x.5", 0.5, fetchInRange},
        {",25", 0.25, fetchInRange},
        {"007", 7.0, fetchInRange},
        {"0.000", 0.0, fetchInRange},
        {" 12 ", 12.0, fetchInRange},
        {"1 2", 1.0, fetchUnreadable},
        {"1.2.3", 0.3, fetchInRange},  // "1.2" is no integer part: only ".3" reads
        {"1.5 ", 1.05, fetchInRange},     // the blank counts as a decimal character
        {"1-.-5", 1.5, fetchInRange},
        {"12345678901", 2147483647.0, fetchOutOfRange},
        {"0.1234567891", 0.123456789, fetchInRange},
        {"3.00000000000000000001", 3.0, fetchInRange},
    };
    for (const FetchCase& c : cases) {
        // The parameter starts at -99, so a case that never writes it would show.
        double parameter = -99.0;
        EXPECT_EQ(FetchDoubleOrDefault(c.text, parameter, 0, 200, 1.0), c.result) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(parameter, c.value) << '"' << c.text << '"';
    }
}

TEST(TypedTextOnWindows, FetchDoubleOrDefaultOnLongAndHostileTextStaysFiniteAndInItsText) {
    // Fields hold at most 254 characters; a longer text is read that far.
    const std::string marks[] = {std::string(254, '-'), std::string(254, ' '), std::string(254, ','),
                                 std::string(254, '.'), std::string(253, '-') + "7", std::string(254, '9'),
                                 std::string(300, '9'), "1." + std::string(252, '9'),
                                 std::string(254, '0'), std::string(127, '-') + std::string(127, '5')};
    // Whatever the text, the result must be finite and at most 2^31 in size.
    for (const std::string& text : marks) {
        double parameter = 0.0;
        FetchDoubleOrDefault(text, parameter, 0, 200, 1.0);
        EXPECT_TRUE(std::isfinite(parameter)) << text;
        EXPECT_LE(std::fabs(parameter), 2147483648.0) << text;
    }
    double parameter = 0.0;
    FetchDoubleOrDefault(std::string(253, '-') + "7", parameter, 0, 200, 1.0);
    EXPECT_EQ(parameter, -7.0);  // 253 minus signs
    FetchDoubleOrDefault(std::string(254, '-') + "7", parameter, 0, 200, 1.0);
    EXPECT_EQ(parameter, 1.0);  // the 7 lies beyond the 254 characters read

    // Random mixes of the characters that matter, every length up to the
    // field's limit and past it (the sanitizer build watches the reads).
    std::mt19937 rng(16);
    // The minus sign appears twice, so it is drawn twice as often. sizeof minus one leaves out the
    // terminating null.
    const char alphabet[] = "-- ,.0123456789x";
    for (int round = 0; round < 4000; ++round) {
        std::string text(size_t(rng() % 300), ' ');
        for (char& ch : text) ch = alphabet[rng() % (sizeof alphabet - 1)];
        double value = 0.0;
        const fetchResult r = FetchDoubleOrDefault(text, value, 0, 200, 0.5);
        ASSERT_TRUE(std::isfinite(value)) << text;
        // An unreadable text must yield exactly the default 0.5. Any other result must stay below
        // 2^31 + 1 in size.
        ASSERT_TRUE(r == fetchUnreadable ? value == 0.5 : std::fabs(value) < 2147483649.0) << text;
    }
}

TEST(TypedTextOnWindows, StringToNumberTakesDigitsBetweenBlanksAfterLeadingZeros) {
    struct Case {
        const char* part;
        bool converts;
        int32_t number;
    };
    // Blanks may surround the digits but not split them, and a plus sign is refused. Nine digits
    // convert exactly. From 1000000000 on the number is capped at 2147483647, and leading zeros do
    // not prevent that.
    const Case cases[] = {{"0", true, 0},        {"000", true, 0},      {"05", true, 5},
                          {"  42  ", true, 42},  {"", false, 0},        {"   ", false, 0},
                          {"4 2", false, 0},     {"+4", false, 0},      {"999999999", true, 999999999},
                          {"1000000000", true, 2147483647},             {"0001000000000", true, 2147483647},
                          {"12a", false, 0}};
    for (const Case& c : cases) {
        int32_t n = -1;
        EXPECT_EQ(StringToNumber(c.part, n), c.converts) << '"' << c.part << '"';
        if (c.converts) {
            EXPECT_EQ(n, c.number) << '"' << c.part << '"';
        }
    }
}

}  // namespace
