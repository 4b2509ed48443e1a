// The engine set up for row tests: the engine tests' host (a FilterRecord
// with heap buffer procedures and a parameter record), both colour-space
// tables and a derivation; plus the parameter sets and instruction-set levels the
// tests go through, and comparison helpers that name the first pixel that
// differs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/enhance_rows.h"
#include "engine_host.h"
#include "plugin/filter_record.h"
#include "plugin/parameter_record.h"

namespace speedtest {

class RowEngine {
public:
    RowEngine();
    RowEngine(const RowEngine&) = delete;
    RowEngine& operator=(const RowEngine&) = delete;

    // Sets the parameters and the image mode and runs the derivation.
    void derive(const ParameterValues& values, int16_t imageMode = plugInModeRGBColor);

private:
    enginetest::EngineHost host_;
};

struct ParameterSet {
    const char* name;
    ParameterValues values;
};

// Neutral, fast path, full path with compensation 0, 0.5 and 1, extreme
// values at both ends of every range, and values that are not numbers.
const std::vector<ParameterSet>& ParameterSets();

// A test name for an index into ParameterSets(): its name with every
// character other than a letter or digit made '_'.
std::string ParameterSetTestName(const ::testing::TestParamInfo<size_t>& info);

// The vector levels this processor supports (baseline always on x86-64).
std::vector<SimdLevel> VectorLevels();

// Restores the level in force when it goes out of scope.
class LevelGuard {
public:
    LevelGuard() : saved_(activeSimdLevel()) {}
    ~LevelGuard() { setSimdLevel(saved_); }
    LevelGuard(const LevelGuard&) = delete;
    LevelGuard& operator=(const LevelGuard&) = delete;

private:
    SimdLevel saved_;
};

// Index of the first pixel whose bytes differ, or -1.
int64_t FirstDifference(const void* expected, const void* actual, size_t pixels, size_t bytesPerPixel);

// The samples of one pixel as text, for failure messages.
std::string Pixel8(const void* data, int64_t index, int channels);
std::string Pixel16(const void* data, int64_t index, int channels);
std::string Pixel32(const void* data, int64_t index, int channels);

// Expects the pixels to be equal byte for byte; on failure names the first
// pixel that differs with its input, expected and actual samples.
using PixelText = std::string (*)(const void*, int64_t, int);
::testing::AssertionResult SamePixels(const void* input, const void* expected, const void* actual,
                                      size_t pixels, int channels, size_t sampleBytes,
                                      PixelText text);

// A deterministic source of 32-bit values, the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint32_t next();
    // Uniform in [0, n).
    uint32_t below(uint32_t n) { return uint32_t((uint64_t(next()) * n) >> 32); }

private:
    uint64_t state_;
};

}  // namespace speedtest
