// The bytes of a settings file (.qvz), without any file access.
//
//   offset  0  "Quillantrix ver1" and its terminating zero (17 bytes)
//   offset 17  the eight values in index order, IEEE-754 binary64,
//              most significant byte first (64 bytes)
//   offset 81  0x0A
//   offset 82  the entireImage flag as a raw byte
//   offset 83  0x0A
//
// Every file is written as these 84 bytes. Earlier Windows builds wrote
// through text-mode line-end translation, storing every 0x0A byte (inside a
// value as well) as 0x0D 0x0A; decoding recognises such files and undoes it.
// A 0x1A byte is an ordinary byte.
#pragma once

#include <cstddef>
#include <vector>

#include "../plugin/host_types.h"

class parameterStructure;

constexpr char settingsHeaderText[] = "Quillantrix ver1";
constexpr size_t settingsHeaderSize = 17;  // the text and its zero
constexpr int settingsValueCount = 8;
constexpr size_t settingsFileSize = 84;

// What a settings file's bytes hold.
struct settingsFileContents {
    bool headerValid = false;
    int valuesPresent = 0;  // leading values present in full, 0 to 8
    double values[settingsValueCount] = {};  // as stored, NaN included
    bool flagPresent = false;
    Boolean flag = 0;
    bool translatedLineEnds = false;  // written with 0x0A stored as 0x0D 0x0A
    bool trailingBytes = false;  // bytes follow the flag byte's line end
};

// The file holding the structure's values and flag bytes.
std::vector<unsigned char> encodeSettingsFile(const parameterStructure& params);

// Decodes the first bytes of a file (all of it, or at least its first 200
// bytes). Any bytes are accepted: whatever is not there is reported absent.
settingsFileContents decodeSettingsFile(const unsigned char* data, size_t size);
