// The rectangle accessors in 32-bit and 16-bit coordinates, the plane and
// display-mode tables, and rectangle scaling.
#include <gtest/gtest.h>

#include "plugin/filter_record.h"
#include "plugin/image_modes.h"
#include "plugin/plugin_globals.h"
#include "plugin/rect_access.h"

namespace {

bool Same(const VRect& a, const VRect& b) {
    // Compares all four coordinates.
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The parameter says whether bigDocumentData is attached; with it attached and
// PluginUsing32BitCoordinates 1, the accessors use the 32-bit fields, otherwise the record's
// 16-bit ones.
class RectAccess : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Fresh zeroed structs each time, so fields left unwritten read as 0, which the tests rely
        // on.
        record = FilterRecord{};
        big = BigDocumentStruct{};
        big.PluginUsing32BitCoordinates = 1;
        record.bigDocumentData = GetParam() ? &big : nullptr;
        // The accessors work through gFilterRecord; TearDown clears it so no later test reaches
        // this fixture's record.
        gFilterRecord = &record;
    }
    void TearDown() override { gFilterRecord = nullptr; }
    FilterRecord record;
    BigDocumentStruct big;
};

TEST_P(RectAccess, SettersAndGettersMeetInTheSameRectangle) {
    const VRect r{10, 20, 300, 400};
    SetInRect(r);
    SetOutRect(VRect{1, 2, 3, 4});
    SetMaskRect(VRect{5, 6, 7, 8});
    EXPECT_TRUE(Same(GetInRect(), r));
    EXPECT_TRUE(Same(GetOutRect(), VRect{1, 2, 3, 4}));
    if (GetParam()) {
        EXPECT_TRUE(Same(big.maskRect32, VRect{5, 6, 7, 8}));
        EXPECT_EQ(record.inRect.bottom, 0) << "the 16-bit rectangle is not written";
    } else {
        EXPECT_EQ(record.maskRect.right, 8);
        EXPECT_EQ(big.inRect32.bottom, 0) << "the 32-bit rectangle is not written";
    }
}

TEST_P(RectAccess, LargeCoordinatesSurviveOnlyIn32Bits) {
    SetOutRect(VRect{0, 0, 70000, 70000});
    VRect got = GetOutRect();
    // In 16 bits 70000 wraps: 70000 - 65536 = 4464.
    EXPECT_EQ(got.bottom, GetParam() ? 70000 : 4464);
    EXPECT_EQ(got.right, GetParam() ? 70000 : 4464);
}

TEST_P(RectAccess, FilterRectComesFromTheMatchingField) {
    big.filterRect32 = VRect{0, 0, 50000, 40000};
    // The 16-bit rectangle has negative coordinates, which must stay negative when widened.
    record.filterRect = Rect16{-1, -2, 300, 200};
    VRect got = GetFilterRect();
    if (GetParam())
        EXPECT_TRUE(Same(got, big.filterRect32));
    else
        EXPECT_TRUE(Same(got, VRect{-1, -2, 300, 200})) << "widened with its sign";
}

TEST_P(RectAccess, Without32BitFlagThe16BitFieldsAreUsed) {
    // big is attached but the flag is 0, so the 16-bit field is still written.
    big.PluginUsing32BitCoordinates = 0;
    SetInRect(VRect{1, 1, 2, 2});
    EXPECT_EQ(record.inRect.bottom, 2);
}

INSTANTIATE_TEST_SUITE_P(BigDocument, RectAccess, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST(ImageModes, PlanesPerMode) {
    // Modes 7 and 14 hold 0 here, and the checks below show the second argument is returned for
    // them and for any mode outside 0 to 17.
    const int16_t expected[18] = {1, 1, 3, 3, 4, 3, 3, 0, 1, 3, 1, 3, 3, 4, 0, 1, 3, 1};
    for (int16_t mode = 0; mode < 18; ++mode)
        EXPECT_EQ(CSPlanesFromMode(mode, 0), expected[mode]) << "mode " << mode;
    EXPECT_EQ(CSPlanesFromMode(7, 5), 5);
    EXPECT_EQ(CSPlanesFromMode(14, 5), 5);
    EXPECT_EQ(CSPlanesFromMode(-1, 5), 5);
    EXPECT_EQ(CSPlanesFromMode(18, 5), 5);
    EXPECT_EQ(CSPlanesFromMode(32767, 2), 2);
}

TEST(ImageModes, DisplayModeOfEachDeepMode) {
    // Modes outside the table come back unchanged, as -3 and 99 show.
    const int16_t expected[18] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 3, 9, 4, 7, 8, 3, 1};
    for (int16_t mode = 0; mode < 18; ++mode)
        EXPECT_EQ(DisplayPixelsMode(mode), expected[mode]) << "mode " << mode;
    EXPECT_EQ(DisplayPixelsMode(-3), -3);
    EXPECT_EQ(DisplayPixelsMode(99), 99);
}

TEST(ScaleRectTest, ScalesEachCoordinateTruncatingTowardZero) {
    struct Case {
        VRect in;
        int16_t num, den;
        VRect out;
    } cases[] = {
        {{0, 0, 100, 50}, 1, 3, {0, 0, 33, 16}},
        {{0, 0, 100, 50}, 1, 0, {0, 0, 100, 50}},
        {{-7, -5, 7, 5}, 1, 2, {-3, -2, 3, 2}},
        {{0, 0, 10, 10}, 3, 2, {0, 0, 15, 15}},
        // Coordinates beyond 16 bits stay whole.
        {{0, 0, 1999999, 1500000}, 1, 16, {0, 0, 124999, 93750}},
        {{0, 0, 70000, 70000}, 1, 1, {0, 0, 70000, 70000}},
    };
    for (const Case& c : cases) {
        VRect r = c.in;
        ScaleRect(r, c.num, c.den);
        EXPECT_TRUE(Same(r, c.out)) << c.in.bottom << "/" << c.den << " -> " << r.top << ","
                                    << r.left << "," << r.bottom << "," << r.right;
    }
}

}  // namespace
