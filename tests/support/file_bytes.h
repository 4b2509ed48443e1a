// Whole files as bytes, for tests that build or damage files by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The file's bytes, or none when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::string& path);
// Replaces the file with these bytes; a failed write fails the test.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testsupport
