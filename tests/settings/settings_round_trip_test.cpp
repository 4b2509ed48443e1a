// The bytes a save produces, values round-tripping exactly on both builds,
// and files that earlier Windows builds wrote with translated line ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>

#include "settings_fixture.h"

namespace settings_test {
namespace {

TEST_P(EachBuild, TheDefaultsFileHasExactlyTheseBytes) {
    // Both builds must write these same 84 bytes: header, the eight defaults big-endian, LF, flag
    // 0, LF.
    record.values = DefaultGUI;
    record.entireImage = 0;
    const std::string path = file("defaults.qvz");
    ASSERT_TRUE(saveSettingsFile(params, path.c_str(), build()));
    EXPECT_EQ(ReadBytes(path),
              Hex("5175696c6c616e747269782076657231 00"
                  "3FF0000000000000 0000000000000000 3FE8000000000000 3FF0000000000000"
                  "3FF0000000000000 3FCB367A0F9096BC 3FE6E2EB1C432CA5 3FB27BB2FEC56D5D"
                  "0A 00 0A"));
    EXPECT_TRUE(messages.empty());
}

TEST_P(EachBuild, SavingRecordsTheFlagByte) {
    record.entireImage = 1;
    const std::string path = file("flag.qvz");
    ASSERT_TRUE(writeParamsToFile(params, path.c_str(), build()));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), settingsFileSize);
    // Index 82 = 17 + 64 + 1, the byte after the first trailing LF.
    EXPECT_EQ(bytes[82], 1);
}

// Values whose encodings hold the bytes that text-mode line-end translation
// touched: 0x0A, 0x1A, 0x0D before 0x0A (inside a value, and across two
// values or a value and the line feed after the values).
struct RoundTripCase {
    const char* name;
    // Shown by PrintTo and used in the generated instance names.
    ParameterValues values;
};

const RoundTripCase kRoundTrips[] = {
    {"brightness_0_09_holds_0A", {{0.09, 0.0, 0.75, 1.0, 1.0, 0.2126, 0.7152, 0.0722}}},
    {"contrast_6_5_holds_1A", {{1.0, 6.5, 0.75, 1.0, 1.0, 0.2126, 0.7152, 0.0722}}},
    {"coefficient_0_0271_holds_1A", {{1.0, 0.0, 0.75, 1.0, 1.0, 0.0271, 0.7152, 0.0271}}},
    {"CR_LF_inside_a_value",
     {{FromBits(0x3FF00D0A0D0A0000), 0.0, 0.75, 1.0, 1.0, 0.2126, 0.7152, FromBits(0x3FB00D0A1A0D0A0A)}}},
    {"CR_before_the_next_value_and_before_the_line_feed",
     {{FromBits(0x3FF000000000000D), FromBits(0x0A0000000000000D), FromBits(0x0A1A0D0D0A0A0D0D),
       1.0, 1.0, 0.2126, 0.7152, FromBits(0x3FB000000000000D)}}},
    {"extremes",
     {{-0.0, 1e308, -1e-310, std::numeric_limits<double>::infinity(),
       -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
       std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()}}},
};

// Found by gtest through argument-dependent lookup, so failures name the case instead of dumping
// its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public SettingsFileTest,
                  public ::testing::WithParamInterface<std::tuple<SettingsBuild, RoundTripCase>> {};

TEST_P(RoundTrip, EveryValueComesBackBitForBit) {
    const auto [build, c] = GetParam();
    const std::string path = file("values.qvz");
    // After the save the file must equal the 84-byte FileBytes result, so none of these 300 bytes
    // may remain.
    WriteBytes(path, std::vector<uint8_t>(300, 0x0A));  // a longer old file is replaced as a whole
    record.values = c.values;
    record.entireImage = 1;
    ASSERT_TRUE(saveSettingsFile(params, path.c_str(), build));
    EXPECT_EQ(ReadBytes(path), FileBytes(c.values, 1));

    // Reset to distinct values so the load has to overwrite every value for the bit comparison to
    // pass.
    record = DistinctRecord();
    ASSERT_TRUE(loadSettingsFile(params, path.c_str(), build));
    for (int i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(Bits(record.values.at(i)), Bits(c.values.at(i))) << "value " << i;
    EXPECT_TRUE(messages.empty());
}

TEST_P(RoundTrip, AFileAnEarlierWindowsBuildWroteReadsTheSame) {
    const auto [build, c] = GetParam();
    const std::string path = file("old-windows.qvz");
    const std::vector<uint8_t> translated = TranslatedLineEnds(FileBytes(c.values, 0));
    // Each case's trailer already holds two LFs, so 84 bytes grow to at least 86 once translated.
    ASSERT_GE(translated.size(), 86u);
    WriteBytes(path, translated);
    ASSERT_TRUE(loadSettingsFile(params, path.c_str(), build));
    for (int i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(Bits(record.values.at(i)), Bits(c.values.at(i))) << "value " << i;
    EXPECT_TRUE(messages.empty());

    settingsFileContents contents;
    ASSERT_EQ(readSettingsFile(path.c_str(), &contents), settingsReadDone);
    EXPECT_TRUE(contents.translatedLineEnds);
    EXPECT_TRUE(contents.flagPresent);
}

// Two builds times six cases make twelve instances of each test, named for example
// Windows_extremes.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundTrip,
    ::testing::Combine(::testing::Values(settingsBuildWindows, settingsBuildMac),
                       ::testing::ValuesIn(kRoundTrips)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == settingsBuildWindows ? "Windows_" : "Mac_") +
               std::get<1>(info.param).name;
    });

TEST(SettingsFormat, TheValuesOfTheOldFaultsHoldTheBytesTranslationBroke) {
    // These confirm that the round-trip cases really hold the bytes their names claim: 0x0A in
    // 0.09, and 0x1A in 6.5 and 0.0271.
    EXPECT_EQ(Bits(0.09), 0x3FB70A3D70A3D70Au);
    EXPECT_EQ(Bits(6.5), 0x401A000000000000u);
    EXPECT_EQ(Bits(0.0271), 0x3F9BC01A36E2EB1Cu);
}

TEST(SettingsFormat, DecodingReportsWhatIsThere) {
    ParameterValues values = DefaultGUI;
    values.at(kBrightness) = 0.09;
    const std::vector<uint8_t> bytes = FileBytes(values, 1);
    for (size_t size = 0; size <= bytes.size(); ++size) {
        const settingsFileContents c = decodeSettingsFile(bytes.data(), size);
        EXPECT_EQ(c.headerValid, size >= 17) << size;
        // Only whole values count: size 40 gives (40 - 17) / 8 = 2; the flag at index 82 needs
        // size 83.
        const int expected = size < 17 ? 0 : std::min<int>(8, int(size - 17) / 8);
        EXPECT_EQ(c.valuesPresent, expected) << size;
        EXPECT_EQ(c.flagPresent, size >= 83) << size;
    }
    const settingsFileContents whole = decodeSettingsFile(bytes.data(), bytes.size());
    EXPECT_EQ(whole.flag, 1);
    EXPECT_FALSE(whole.translatedLineEnds);
    EXPECT_EQ(whole.values[kBrightness], 0.09);
}

TEST(SettingsFormat, ATruncatedTranslatedFileNeverPassesACutPairForAByte) {
    // 0.09 ends in 0x0A: stored as ... 0x0D 0x0A; cut between the two, the
    // brightness value is incomplete rather than ending in 0x0D.
    ParameterValues values = DefaultGUI;
    values.at(kBrightness) = 0.09;
    const std::vector<uint8_t> translated = TranslatedLineEnds(FileBytes(values, 0));
    size_t cut = 17;
    int pairs = 0;
    while (pairs < 2) pairs += translated[cut++] == 0x0D;  // second pair: brightness's last byte
    const settingsFileContents c = decodeSettingsFile(translated.data(), cut);
    EXPECT_EQ(c.valuesPresent, 0);
    // One byte more takes in the LF of the pair, which completes the first value.
    const settingsFileContents whole = decodeSettingsFile(translated.data(), cut + 1);
    EXPECT_EQ(whole.valuesPresent, 1);
    EXPECT_EQ(whole.values[kBrightness], 0.09);
}

}  // namespace
}  // namespace settings_test
