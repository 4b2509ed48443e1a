/*
 * Supplies byte-level helpers and the shared fixture for the settings file tests. FileBytes lays
 * out a file as the 17 header bytes, each of the eight values as eight big-endian bytes, then
 * 0x0A, the flag and 0x0A, 84 bytes in all. TranslatedLineEnds turns that into the older CR LF
 * form. SetUp gives each test its own scratch folder, a record reachable through gParams, a
 * parameter structure and itself as the message sink; TearDown undoes the globals and deletes the
 * folder.
 */
#include "settings_fixture.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>

#include "plugin/plugin_globals.h"

namespace fs = std::filesystem;

namespace settings_test {

std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    // Digits are taken in pairs, and an odd digit left at the end is dropped: "3F F0" becomes
    // "3FF0" and then {0x3F, 0xF0}.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

uint64_t Bits(double value) {
    uint64_t bits = 0;
    // memcpy copies the exact bit pattern, so NaN payloads and -0.0 survive; the tests compare
    // these integers rather than doubles.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::vector<uint8_t> FileBytes(const ParameterValues& values, uint8_t flag) {
    std::vector<uint8_t> out(settingsHeaderText, settingsHeaderText + 17);
    for (double v : values)
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(uint8_t(Bits(v) >> shift));
    // 17 + 8 * 8 = 81 bytes so far; the flag lands at index 82 and the file ends at 84 bytes.
    out.push_back(0x0A);
    out.push_back(flag);
    out.push_back(0x0A);
    return out;
}

std::vector<uint8_t> TranslatedLineEnds(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    for (uint8_t b : bytes) {
        // A CR goes before every LF, including LFs inside a value, and existing 0x0D bytes are
        // left alone, so the size grows by one per 0x0A: at least 86 for a FileBytes result.
        if (b == 0x0A) out.push_back(0x0D);
        out.push_back(b);
    }
    return out;
}

void SettingsFileTest::SetUp() {
    // The counter and the clock reading keep folder names distinct across tests and across
    // repeated runs in one process.
    static std::atomic<unsigned> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized test names contain '/', so every non-alphanumeric character becomes '_' to
    // keep the name a single path component.
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum((unsigned char)c); }, '_');
    folder = fs::temp_directory_path() /
             ("qvz-" + name + "-" + std::to_string(counter++) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);

    // The record is reset before gParams points to it, and params is made only after that.
    record = DistinctRecord();
    gParams = &record;
    params = makeParamStructure();
    gSettingsMessageSink = this;
}

void SettingsFileTest::TearDown() {
    gSettingsMessageSink = nullptr;
    gParams = nullptr;
    std::error_code ignored;
    // Owner permissions are added back first so that remove_all can delete files a test made
    // read-only; the error_code overloads keep teardown from throwing if the folder is already
    // gone.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
}

std::vector<std::string> SettingsFileTest::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

parameterRecord SettingsFileTest::DistinctRecord() {
    parameterRecord r{};
    r.entireImage = 0;
    // Negative values from -11 to -18, which no test file holds, so any value a load leaves
    // untouched is easy to spot.
    r.values = {{-11.0, -12.0, -13.0, -14.0, -15.0, -16.0, -17.0, -18.0}};
    return r;
}

std::string BuildName(const ::testing::TestParamInfo<SettingsBuild>& info) {
    // Any build other than settingsBuildWindows is named "Mac".
    return info.param == settingsBuildWindows ? "Windows" : "Mac";
}

}  // namespace settings_test

namespace settings_test {
// Every TEST_P of EachBuild runs once per build, named with the Windows or Mac suffix.
INSTANTIATE_TEST_SUITE_P(Builds, EachBuild, ::testing::Values(settingsBuildWindows, settingsBuildMac),
                         BuildName);
}  // namespace settings_test
