// Action files: every float written reads back as the same 64-bit value,
// and a malformed line is reported with its number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "scripting/action_file.h"
#include "scripting/descriptor_text.h"
#include "plugin/host_types.h"

namespace {

using qhost::DescriptorItem;

// The floats cover both signs of zero, the smallest subnormal, the smallest normal and largest
// finite doubles, and values whose exact spelling needs many digits, so a formatter that rounds
// would change some of them.
TEST(ActionFile, FloatsIntegersAndBooleansReadBackExactly) {
    const double floats[] = {0.1,
                             1.0 / 3.0,
                             -0.0,
                             0.2126,
                             1.3,
                             -20.000000000000004,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(),
                             123456789.12345679,
                             1e21,
                             std::nextafter(1.0, 2.0)};
    qhost::Descriptor d;
    // Each item takes the next key, so no key repeats; the parser refuses a repeated key.
    uint32_t key = FourCC("k000");
    for (double f : floats) d.items.push_back(DescriptorItem::Float(key++, f));
    // The two ends of the 32-bit range, which the parser checks values against.
    d.items.push_back(DescriptorItem::Integer(key++, std::numeric_limits<int32_t>::min()));
    d.items.push_back(DescriptorItem::Integer(key++, std::numeric_limits<int32_t>::max()));
    d.items.push_back(DescriptorItem::Boolean(key++, true));
    d.items.push_back(DescriptorItem::Boolean(key++, false));
    // Its bytes are not a readable key, so it is written as hexadecimal, as checked below.
    d.items.push_back(DescriptorItem::Integer(0x01020304u, 7));  // a key that is not text

    // The name callback gives a name only for k000, so only that line should carry a trailing
    // comment.
    const std::string text = qhost::FormatAction(d, [](uint32_t k) { return std::string(k == FourCC("k000") ? "first" : ""); });
    const qhost::Descriptor back = qhost::ParseAction(text).descriptor();
    // Compared bit for bit, so that -0 and 0 differ.
    EXPECT_TRUE(back == d) << text;
    // The exact spacing is checked, so changing the column widths of the format breaks this line.
    EXPECT_NE(text.find("k000  float    0.1                    # first\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0x01020304 integer 7\n"), std::string::npos) << text;
}

TEST(ActionFile, AcceptsCommentsBlankLinesWindowsLineEndsAndOtherSpellings) {
    // A byte-order mark, CR LF ends, tabs, a hexadecimal float, the spellings doub, long and bool,
    // YES, and no final newline.
    const std::string text =
        "\xEF\xBB\xBF# made by hand\r\n"
        "\r\n"
        "   brgH\tdoub\t0x1.8p+0   # one and a half\r\n"
        "Zoom long +3\n"
        "ignS bool YES\n"
        "conT float 1e-3";
    const qhost::Action action = qhost::ParseAction(text);
    ASSERT_EQ(action.items.size(), 4u);
    EXPECT_EQ(action.items[0].item.floatValue, 1.5);
    EXPECT_EQ(action.items[0].line, 3);
    EXPECT_EQ(action.items[1].item.integerValue, 3);
    EXPECT_TRUE(action.items[2].item.booleanValue);
    EXPECT_EQ(action.items[3].item.floatValue, 1e-3);
    EXPECT_EQ(action.items[3].line, 6);
}

TEST(ActionFile, AMalformedLineIsReportedWithItsNumber) {
    // The last case passes its length, 26 bytes, so the NUL inside co\0T stays in the string
    // instead of ending it.
    struct Case {
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"brgH float 1\nconT float\n", 2, "expected KEY TYPE VALUE, found 2 fields"},
        {"brgH float 1 2\n", 1, "found 4 fields"},
        {"\n\nbrightness float 1\n", 3, "'brightness' is not a key"},
        {"brgH double 1\n", 1, "'double' is not a type"},
        {"brgH float abc\n", 1, "the value 'abc' of brgH is not a number"},
        {"brgH float nan\n", 1, "is not a finite number"},
        {"brgH float 1e999\n", 1, "is too large"},
        {"brgH float 1,5\n", 1, "is not a number"},
        {"Zoom integer 2147483648\n", 1, "outside the 32-bit integer range"},
        {"Zoom integer 2.5\n", 1, "is not an integer"},
        {"ignS boolean maybe\n", 1, "is not true or false"},
        {"brgH float 1\nconT float 2\nbrgH float 3\n", 3, "key brgH appears again (first on line 1)"},
        {std::string("brgH float 1\nco\0T float 2\n", 26), 2, "NUL byte"},
    };
    for (const Case& c : cases) {
        try {
            qhost::ParseAction(c.text, "action file 'x'");
            // Reached only when the parser returns without throwing.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const qhost::ActionFileError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text;
            const std::string expected = "action file 'x', line " + std::to_string(c.line) + ": ";
            // A match at position 0 means the message starts with the source name and the line
            // number.
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
