// The settings file reader on any bytes: decoding in memory and loading
// from a file must agree, store exactly the values the file holds (0.0 for
// a value that is not a number), leave the rest and the flag alone, and
// answer true only for eight whole numbers.
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "persist/settings_file.h"
#include "plugin/parameter_record.h"
#include "plugin/plugin_globals.h"
#include "scratch_file.h"

namespace {

uint64_t Bits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

constexpr double kUntouched[kParameterCount] = {-101, -102, -103, -104, -105, -106, -107, -108};
constexpr Boolean kUntouchedFlag = 0x5A;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const settingsFileContents contents = decodeSettingsFile(data, size);
    FUZZ_CHECK(contents.valuesPresent >= 0 && contents.valuesPresent <= settingsValueCount);
    FUZZ_CHECK(contents.headerValid || contents.valuesPresent == 0);
    FUZZ_CHECK(!contents.flagPresent || contents.valuesPresent == settingsValueCount);

    static const ScratchFile file("settings");
    if (!file.write(data, size)) return 0;
    parameterRecord record{};
    for (int i = 0; i < kParameterCount; ++i) record.values.at(i) = kUntouched[i];
    record.entireImage = kUntouchedFlag;
    gParams = &record;
    const parameterStructure params = makeParamStructure();
    gParams = nullptr;
    const bool loaded = loadParamsFromFile(params, file.path().c_str(), settingsBuildMac);

    FUZZ_CHECK(record.entireImage == kUntouchedFlag);
    bool anyNaN = false;
    for (int i = 0; i < kParameterCount; ++i) {
        if (i < contents.valuesPresent) {
            const bool nan = std::isnan(contents.values[i]);
            anyNaN = anyNaN || nan;
            FUZZ_CHECK(Bits(record.values.at(i)) == Bits(nan ? 0.0 : contents.values[i]));
        } else {
            FUZZ_CHECK(Bits(record.values.at(i)) == Bits(kUntouched[i]));
        }
    }
    FUZZ_CHECK(loaded == (contents.valuesPresent == settingsValueCount && !anyNaN));

    // What was loaded is written as 84 bytes that decode to the same values.
    if (loaded) {
        const std::vector<unsigned char> again = encodeSettingsFile(params);
        FUZZ_CHECK(again.size() == settingsFileSize);
        const settingsFileContents reread = decodeSettingsFile(again.data(), again.size());
        FUZZ_CHECK(reread.valuesPresent == settingsValueCount && !reread.translatedLineEnds);
        FUZZ_CHECK(reread.flag == kUntouchedFlag);
        for (int i = 0; i < kParameterCount; ++i)
            FUZZ_CHECK(Bits(reread.values[i]) == Bits(record.values.at(i)));
    }
    return 0;
}
