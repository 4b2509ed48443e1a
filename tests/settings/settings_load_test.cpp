// Loading files that are not settings files, are cut short or hold values
// that are not numbers, with each build's messages.
#include <gtest/gtest.h>

#include <limits>

#include "settings_fixture.h"

namespace settings_test {
namespace {

ParameterValues Loaded() {
    // Every value differs from DistinctRecord's, so a loaded value can be told apart from an
    // untouched one.
    return {{0.5, 2.0, 0.25, 1.5, 0.8, 0.3, 0.6, 0.1}};
}

void ExpectUnchanged(const parameterRecord& record) {
    const parameterRecord distinct{0, {{-11.0, -12.0, -13.0, -14.0, -15.0, -16.0, -17.0, -18.0}}};
    EXPECT_EQ(record.values, distinct.values);
    EXPECT_EQ(record.entireImage, 0);
}

// Windows reports the failed open before the load failure, while Mac reports only the load
// failure.
TEST_P(EachBuild, AMissingFileChangesNothing) {
    EXPECT_FALSE(loadSettingsFile(params, file("absent.qvz").c_str(), build()));
    ExpectUnchanged(record);
    if (build() == settingsBuildWindows)
        EXPECT_EQ(messages, (std::vector<std::string>{msgCouldNotOpenForReading, msgLoadFailedWindows}));
    else
        EXPECT_EQ(messages, (std::vector<std::string>{msgLoadFailedMac}));
}

// A valid header with no values fails with only the load failure message, and not the
// not-a-settings-file message.
TEST_P(EachBuild, AHeaderOnlyFileFailsAndChangesNothing) {
    const std::string path = file("header.qvz");
    WriteBytes(path, std::vector<uint8_t>(settingsHeaderText, settingsHeaderText + 17));
    EXPECT_FALSE(loadSettingsFile(params, path.c_str(), build()));
    ExpectUnchanged(record);
    EXPECT_EQ(messages, (std::vector<std::string>{loadFailure()}));
}

TEST_P(EachBuild, AnyHeaderDifferenceRejectsTheFile) {
    const std::vector<uint8_t> good = FileBytes(Loaded(), 0);
    std::vector<std::vector<uint8_t>> bad;
    // XOR with 0x20 flips a letter's case and turns the zero at index 16 into a blank; with the
    // three cases below there are seven files, each expecting both messages.
    for (size_t at : {0u, 11u, 15u, 16u}) {  // first, a middle, the last character, the zero
        std::vector<uint8_t> b = good;
        b[at] ^= 0x20;
        bad.push_back(b);
    }
    std::vector<uint8_t> noZero = good;  // the text directly followed by the values
    noZero.erase(noZero.begin() + 16);
    bad.push_back(noZero);
    bad.push_back({});                                     // empty
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 16));  // text only
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        messages.clear();
        const std::string path = file("bad" + std::to_string(i) + ".qvz");
        WriteBytes(path, bad[i]);
        EXPECT_FALSE(loadSettingsFile(params, path.c_str(), build()));
        ExpectUnchanged(record);
        EXPECT_EQ(messages, (std::vector<std::string>{msgNotASettingsFile, loadFailure()}));
    }
}

TEST_P(EachBuild, ATruncatedFileKeepsItsFirstValues) {
    const std::vector<uint8_t> whole = FileBytes(Loaded(), 1);
    // complete stays below kParameterCount, so at least one value is always missing; extra 5 adds
    // a partial value that must be ignored.
    for (int complete = 0; complete < kParameterCount; ++complete) {
        for (int extra : {0, 5}) {
            SCOPED_TRACE(std::to_string(complete) + " values and " + std::to_string(extra) + " bytes");
            record = DistinctRecord();
            messages.clear();
            const std::string path = file("cut.qvz");
            // Example: complete 3 and extra 5 give 17 + 24 + 5 = 46 bytes, so values 0 to 2 load
            // and values 3 onward keep DistinctRecord's.
            WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + 17 + 8 * complete + extra));
            EXPECT_FALSE(loadSettingsFile(params, path.c_str(), build()));
            for (int i = 0; i < kParameterCount; ++i)
                EXPECT_EQ(record.values.at(i), i < complete ? Loaded().at(i) : DistinctRecord().values.at(i))
                    << "value " << i;
            EXPECT_EQ(messages, (std::vector<std::string>{loadFailure()}));
        }
    }
}

TEST_P(EachBuild, ATruncatedOldWindowsFileKeepsItsFirstValues) {
    ParameterValues values = Loaded();
    // 0.09 encodes as 0x3FB70A3D70A3D70A, with two 0x0A bytes, so it takes ten bytes once
    // translated.
    values.at(kBrightness) = 0.09;  // 0x0A inside: stored as two bytes
    values.at(kContrast) = 6.5;
    const std::vector<uint8_t> translated = TranslatedLineEnds(FileBytes(values, 0));
    const std::string path = file("cut-old.qvz");
    // 17 header bytes, 10 for brightness, 8 for 6.5 (no 0x0A) and 3 bytes of the third value: 38
    // bytes, so two values load and the third stays untouched.
    WriteBytes(path, std::vector<uint8_t>(translated.begin(), translated.begin() + 17 + 10 + 8 + 3));
    EXPECT_FALSE(loadParamsFromFile(params, path.c_str(), build()));
    EXPECT_EQ(record.values.at(kBrightness), 0.09);
    EXPECT_EQ(record.values.at(kContrast), 6.5);
    EXPECT_EQ(record.values.at(kBrightAdjust), DistinctRecord().values.at(kBrightAdjust));
}

TEST_P(EachBuild, AnEightyOneByteFileWithoutItsLineFeedsLoadsCompletely) {
    const std::vector<uint8_t> whole = FileBytes(Loaded(), 1);
    const std::string path = file("no-trailer.qvz");
    // 81 = 17 + 64 bytes: every value but none of the trailer, which still loads with no messages.
    WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + 81));
    EXPECT_TRUE(loadSettingsFile(params, path.c_str(), build()));
    EXPECT_EQ(record.values, Loaded());
    EXPECT_TRUE(messages.empty());
}

TEST_P(EachBuild, AValueThatIsNotANumberIsStoredAsZeroAndTheLoadFails) {
    const double nans[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::signaling_NaN(), FromBits(0xFFF8000000000001)};
    // Three positions times three NaN patterns, including one with an unusual payload.
    for (int at : {kBLumaCoef, kBrightness, kSaturation}) {
        for (double nan : nans) {
            SCOPED_TRACE("value " + std::to_string(at) + " bits " + std::to_string(Bits(nan)));
            record = DistinctRecord();
            messages.clear();
            ParameterValues values = Loaded();
            values.at(at) = nan;
            const std::string path = file("nan.qvz");
            WriteBytes(path, FileBytes(values, 0));
            EXPECT_FALSE(loadSettingsFile(params, path.c_str(), build()));
            for (int i = 0; i < kParameterCount; ++i)
                EXPECT_EQ(Bits(record.values.at(i)), Bits(i == at ? 0.0 : Loaded().at(i))) << "value " << i;
            EXPECT_EQ(messages, (std::vector<std::string>{loadFailure()}));
        }
    }
}

TEST_P(EachBuild, LoadingNeverReadsTheFlagByte) {
    const std::string path = file("flag.qvz");
    for (uint8_t stored : {uint8_t(0), uint8_t(1)}) {
        record = DistinctRecord();
        // entireImage is preset to the opposite of the stored flag, so any read of the flag byte
        // would show.
        record.entireImage = uint8_t(1 - stored);
        WriteBytes(path, FileBytes(Loaded(), stored));
        ASSERT_TRUE(loadParamsFromFile(params, path.c_str(), build()));
        EXPECT_EQ(record.entireImage, 1 - stored);
        EXPECT_EQ(record.values, Loaded());
    }
}

TEST_P(EachBuild, ZeroBytesAndEndOfFileMarkersAreOrdinaryData) {
    ParameterValues values = Loaded();
    values.at(kContrast) = 6.5;
    // 6.5 encodes as 0x401A000000000000, holding 0x1A and zero bytes; this value is 0x1A in all
    // eight bytes.
    values.at(kGLumaCoef) = FromBits(0x1A1A1A1A1A1A1A1A);
    std::vector<uint8_t> bytes = FileBytes(values, 0);
    bytes.push_back(0x1A);  // an end-of-file marker after the data changes nothing
    const std::string path = file("sub.qvz");
    WriteBytes(path, bytes);
    EXPECT_TRUE(loadParamsFromFile(params, path.c_str(), build()));
    EXPECT_EQ(Bits(record.values.at(kContrast)), Bits(6.5));
    EXPECT_EQ(Bits(record.values.at(kGLumaCoef)), 0x1A1A1A1A1A1A1A1Au);
}

}  // namespace
}  // namespace settings_test
