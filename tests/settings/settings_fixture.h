// Shared pieces of the settings file tests: a parameter record reached
// through the plug-in's globals, a scratch folder, captured messages and raw
// file access.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_bytes.h"

#include "persist/settings_file.h"
#include "plugin/parameter_record.h"

namespace settings_test {

using testsupport::ReadBytes;
using testsupport::WriteBytes;
// "3FF0000000000000 0A" -> bytes; blanks are ignored.
std::vector<uint8_t> Hex(const std::string& text);
// The bytes a file holding these values and flag has in the format.
std::vector<uint8_t> FileBytes(const ParameterValues& values, uint8_t flag);
// The same bytes as an earlier Windows build stored them: 0x0A as 0x0D 0x0A.
std::vector<uint8_t> TranslatedLineEnds(const std::vector<uint8_t>& bytes);
double FromBits(uint64_t bits);
uint64_t Bits(double value);

class SettingsFileTest : public ::testing::Test, public SettingsMessageSink {
protected:
    void SetUp() override;
    void TearDown() override;
    void showSettingsMessage(const char* message) override { messages.push_back(message); }

    std::string file(const std::string& name) const { return (folder / name).string(); }
    // Names in the scratch folder, sorted.
    std::vector<std::string> entries() const;
    // A record holding recognisable values that no test file holds.
    static parameterRecord DistinctRecord();

    std::filesystem::path folder;
    parameterRecord record{};
    parameterStructure params;  // points into `record`
    std::vector<std::string> messages;
};

// Both builds' behaviour, for tests that run the same case under each.
class EachBuild : public SettingsFileTest, public ::testing::WithParamInterface<SettingsBuild> {
protected:
    SettingsBuild build() const { return GetParam(); }
    const char* loadFailure() const {
        return build() == settingsBuildWindows ? msgLoadFailedWindows : msgLoadFailedMac;
    }
};

std::string BuildName(const ::testing::TestParamInfo<SettingsBuild>& info);

}  // namespace settings_test
