#include "settings_format.h"

#include <cstdint>
#include <cstring>

#include "../plugin/parameter_structure.h"

namespace {

constexpr unsigned char lineFeed = 0x0A;
constexpr unsigned char carriageReturn = 0x0D;
constexpr size_t valuesOffset = settingsHeaderSize;
constexpr size_t flagOffset = valuesOffset + 8 * settingsValueCount + 1;

void appendBigEndian(std::vector<unsigned char>& out, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back((unsigned char)(bits >> shift));
}

double readBigEndian(const unsigned char* p) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A file written without translation: exactly 84 bytes with its two line
// feeds in place. Such a file may hold 0x0D 0x0A inside a value, which must
// then stay as it is.
bool isUntranslatedFile(const unsigned char* data, size_t size) {
    return size == settingsFileSize && data[flagOffset - 1] == lineFeed &&
           data[flagOffset + 1] == lineFeed;
}

// Each pair 0x0D 0x0A becomes 0x0A. A 0x0D at the very end is the first half
// of a pair cut off by truncation (or a byte whose successor is missing) and
// is dropped, so that a cut value never passes for a whole one.
std::vector<unsigned char> undoLineEndTranslation(const unsigned char* data, size_t size) {
    std::vector<unsigned char> out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == carriageReturn) {
            if (i + 1 == size) break;
            if (data[i + 1] == lineFeed) continue;  // the 0x0A is kept next
        }
        out.push_back(data[i]);
    }
    return out;
}

}  // namespace

std::vector<unsigned char> encodeSettingsFile(const parameterStructure& params) {
    std::vector<unsigned char> out(settingsHeaderText, settingsHeaderText + settingsHeaderSize);
    for (const double* value : params.doubleParams) appendBigEndian(out, value ? *value : 0.0);
    out.push_back(lineFeed);
    for (const Boolean* flag : params.byteParams) out.push_back(flag ? *flag : 0);
    out.push_back(lineFeed);
    return out;
}

settingsFileContents decodeSettingsFile(const unsigned char* data, size_t size) {
    settingsFileContents contents;
    if (data == nullptr || size < settingsHeaderSize ||
        std::memcmp(data, settingsHeaderText, settingsHeaderSize) != 0)
        return contents;
    contents.headerValid = true;

    std::vector<unsigned char> bytes;
    if (isUntranslatedFile(data, size)) {
        bytes.assign(data, data + size);
    } else {
        bytes = undoLineEndTranslation(data, size);
        contents.translatedLineEnds = bytes.size() != size;
    }

    for (int i = 0; i < settingsValueCount; ++i) {
        const size_t offset = valuesOffset + 8 * size_t(i);
        if (offset + 8 > bytes.size()) break;
        contents.values[i] = readBigEndian(&bytes[offset]);
        contents.valuesPresent = i + 1;
    }
    if (contents.valuesPresent == settingsValueCount && bytes.size() > flagOffset) {
        contents.flagPresent = true;
        contents.flag = bytes[flagOffset];
    }
    contents.trailingBytes = bytes.size() > settingsFileSize;
    return contents;
}
