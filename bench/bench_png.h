// Reading the sample photograph for benchmarks: an 8-bit RGB PNG, rows
// packed, through libpng's simplified interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> readPngRgb8(const std::string& path, int& width, int& height);
