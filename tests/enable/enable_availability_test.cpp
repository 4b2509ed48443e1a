// The module's own enable expression over every mode and depth a host
// document can have, and the names the host uses when it refuses a filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enable/enable_expression.h"

namespace {

using qhost::DocumentFacts;
using qhost::EnableExpression;
using qhost::ImageModeName;

// The first value inside 'in (...)' is tested against the rest, so an 8-bit document qualifies
// only when its mode is RGBMode or GrayScaleMode (3 and 1 in the host's numbering). RGB48Mode and
// Gray16Mode are listed too, but every kind using them here is 16-bit and already passes the depth
// test.
constexpr const char* kModuleExpression =
    "in (PSHOP_ImageMode, RGBMode, GrayScaleMode,RGB48Mode, Gray16Mode) "
    "||PSHOP_ImageDepth == 16 ||PSHOP_ImageDepth == 32";

// One document kind: a host mode number and its bits per channel, copied into DocumentFacts by the
// test.
struct ModeDepth {
    int mode;
    int depth;
};

// Every (mode, depth) pair a host document can have.
std::vector<ModeDepth> AllDocumentKinds() {
    std::vector<ModeDepth> kinds;
    // The ten classic modes, 0 to 9, at 8 bits.
    for (int mode = 0; mode <= 9; ++mode) kinds.push_back({mode, 8});
    // Modes 10 to 15 are the host's 16-bit mode numbers, so they appear only at depth 16.
    for (int mode = 10; mode <= 15; ++mode) kinds.push_back({mode, 16});
    // Classic mode numbers can also arrive with a depth of 16; these five (RGB, Grayscale, CMYK,
    // Lab, Multichannel) cover that case.
    for (int mode : {3, 1, 4, 9, 7}) kinds.push_back({mode, 16});
    // At 32 bits: the two 32-bit mode numbers plus RGB and Grayscale reported by depth, 25 kinds
    // in all.
    for (int mode : {16, 17, 3, 1}) kinds.push_back({mode, 32});
    return kinds;
}

TEST(ModuleEnableExpression, OffersFilterFor8BitRgbAndGreyAndEveryDeepImage) {
    auto parsed = EnableExpression::Parse(kModuleExpression);
    ASSERT_TRUE(parsed) << parsed.error;
    int offered = 0;
    for (const ModeDepth& kind : AllDocumentKinds()) {
        DocumentFacts facts;
        facts.imageMode = kind.mode;
        facts.depth = kind.depth;
        // Width and height are fixed ordinary values; the expression reads neither.
        facts.width = 1024;
        facts.height = 768;
        const bool rgbOrGrey8 = kind.depth == 8 && (kind.mode == 3 || kind.mode == 1);
        // The expected decision restates the expression by hand: depth alone decides at 16 and 32,
        // and mode decides only at 8 bits.
        const bool expected = rgbOrGrey8 || kind.depth == 16 || kind.depth == 32;
        // ASSERT stops the test at the first kind that cannot be evaluated, since there would be
        // no decision to compare.
        auto decision = parsed.expression->Evaluate(facts);
        ASSERT_TRUE(decision) << decision.error;
        // The failure message names the kind, e.g. "CMYK 16-bit (mode 4, depth 16)", so a wrong
        // case is readable without a mode table.
        EXPECT_EQ(*decision.available, expected)
            << ImageModeName(kind.mode, kind.depth) << " (mode " << kind.mode << ", depth "
            << kind.depth << ")";
        // The count is taken from the actual decisions, not the expected ones.
        offered += *decision.available ? 1 : 0;
    }
    // 2 eight-bit modes, 11 sixteen-bit kinds, 4 thirty-two-bit kinds.
    EXPECT_EQ(offered, 17);
}

// Selection, transparency, size and channel count vary while mode and depth stay fixed; only those
// first two values are meant to matter.
TEST(ModuleEnableExpression, DecisionDoesNotDependOnOtherFacts) {
    auto parsed = EnableExpression::Parse(kModuleExpression);
    ASSERT_TRUE(parsed) << parsed.error;
    for (bool selection : {false, true}) {
        for (int channels : {1, 4, 12}) {
            // Mode 4 (CMYK) at 8 bits must be refused and mode 1 (Grayscale) at 8 bits offered,
            // whatever the other fields hold.
            DocumentFacts cmyk{4, 8, 1, 1, channels, selection, !selection};
            DocumentFacts grey{1, 8, 5000, 3, channels, selection, selection};
            // Comparing the optional result with a bool also fails when evaluation returned an
            // error, since an empty optional never equals false.
            EXPECT_EQ(parsed.expression->Evaluate(cmyk).available, false);
            EXPECT_EQ(parsed.expression->Evaluate(grey).available, true);
        }
    }
}

// The copy must stay usable after the original result's expression is released, keeping both its
// text and its evaluation.
TEST(ModuleEnableExpression, CopiesShareTheParsedExpression) {
    auto parsed = EnableExpression::Parse(kModuleExpression);
    ASSERT_TRUE(parsed);
    EnableExpression copy = *parsed.expression;
    parsed.expression.reset();
    EXPECT_EQ(copy.Text(), kModuleExpression);
    // Mode 11 at depth 16 is offered through the depth test; mode 2 (Indexed) at 8 bits is neither
    // listed nor deep.
    EXPECT_EQ(copy.Evaluate(DocumentFacts{11, 16, 8, 8, 3, false, false}).available, true);
    EXPECT_EQ(copy.Evaluate(DocumentFacts{2, 8, 8, 8, 1, false, false}).available, false);
}

TEST(ImageModeName, NamesEveryHostMode) {
    const std::vector<std::string> expected = {
        "Bitmap",           "Grayscale",      "Indexed",        "RGB",
        "CMYK",             "HSL",            "HSB",            "Multichannel",
        "Duotone",          "Lab",            "Grayscale 16-bit", "RGB 16-bit",
        "Lab 16-bit",       "CMYK 16-bit",    "Multichannel 16-bit", "Duotone 16-bit",
        "RGB 32-bit",       "Grayscale 32-bit",
    };
    // The mode number indexes the expected list, so its order is the host's numbering from 0 to
    // 17.
    for (int mode = 0; mode < static_cast<int>(expected.size()); ++mode) {
        EXPECT_EQ(ImageModeName(mode), expected[mode]) << "mode " << mode;
    }
}

// Outside 0 to 17 the name is the number itself, and a depth argument adds no suffix.
TEST(ImageModeName, UnknownModesReadAsNumbers) {
    EXPECT_EQ(ImageModeName(18), "mode 18");
    EXPECT_EQ(ImageModeName(-1), "mode -1");
    EXPECT_EQ(ImageModeName(1000, 16), "mode 1000");
}

TEST(ImageModeName, NamesTheDocumentsDepth) {
    struct Case {
        int mode, depth;
        const char* name;
    };
    // Classic modes gain a depth suffix at 16 or 32 bits and none at 8, while the deep mode
    // numbers (11, 17) give the same name as a classic mode at that depth.
    const Case cases[] = {
        {3, 8, "RGB"},          {3, 16, "RGB 16-bit"},   {3, 32, "RGB 32-bit"},
        {1, 16, "Grayscale 16-bit"}, {1, 32, "Grayscale 32-bit"}, {4, 16, "CMYK 16-bit"},
        {9, 16, "Lab 16-bit"},  {7, 16, "Multichannel 16-bit"}, {11, 16, "RGB 16-bit"},
        {17, 32, "Grayscale 32-bit"}, {4, 8, "CMYK"},  {0, 8, "Bitmap"},
        // A depth that says nothing new keeps the mode's own.
        {11, 8, "RGB 16-bit"},  {16, 1, "RGB 32-bit"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageModeName(c.mode, c.depth), c.name) << c.mode << "/" << c.depth;
    }
}

}  // namespace
