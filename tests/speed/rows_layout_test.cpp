// Row lengths, starting addresses and in-place use: every row length from
// 0 to past two vector blocks, at every byte offset a sample can start on,
// in place and into another buffer, at each vector level; bytes outside the
// row stay untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "row_engine.h"

namespace speedtest {
namespace {

// One fixed set of eight values, used by every layout test.
const ParameterValues kGrade = {{1.2, 8.0, 0.6, 1.4, 0.5, 0.2126, 0.7152, 0.0722}};

struct Layout {
    const char* name;
    size_t bytesPerPixel;
    // A pointer to the member of EnhanceRowFunctions holding the row function. This lets one table
    // drive both the scalar functions and each level's functions.
    void (*EnhanceRowFunctions::*fn)(const void*, void*, size_t);
};

// bytesPerPixel is the channel count times the sample size: 3 or 1 channels of 1, 2 or 4 bytes.
const Layout kLayouts[] = {
    {"rgb8", 3, &EnhanceRowFunctions::rgb8},    {"rgb16", 6, &EnhanceRowFunctions::rgb16},
    {"rgb32", 12, &EnhanceRowFunctions::rgb32}, {"gray8", 1, &EnhanceRowFunctions::gray8},
    {"gray16", 2, &EnhanceRowFunctions::gray16}, {"gray32", 4, &EnhanceRowFunctions::gray32},
};

// Random samples; for float rows mostly values in 0..1.
std::vector<unsigned char> RandomBytes(size_t n, size_t bytesPerPixel, Random& rng) {
    std::vector<unsigned char> bytes(n);
    // Every byte is random first, guard bytes included.
    for (size_t i = 0; i < n; ++i) bytes[i] = (unsigned char)rng.next();
    // Row sizes that are multiples of 4 (rgb32 and gray32) then get a float k/2^20 in [0, 1) in
    // every 4 bytes. Any tail shorter than 4 bytes stays random.
    if (bytesPerPixel % 4 == 0)
        for (size_t i = 0; i + 4 <= n; i += 4) {
            const float v = float(rng.below(1u << 20)) / float(1u << 20);
            std::memcpy(&bytes[i], &v, 4);
        }
    return bytes;
}

TEST(RowLayout, EveryLengthAndOffsetInPlaceAndCopied) {
    RowEngine engine;
    engine.derive(kGrade);
    // The guard bytes before and after the row stay random, so a write outside the row changes the
    // buffer and breaks the whole-buffer comparison.
    constexpr size_t kGuard = 64;
    Random rng(7);
    for (const Layout& layout : kLayouts) {
        for (SimdLevel level : VectorLevels()) {
            const EnhanceRowFunctions& f = *enhanceRowFunctionsFor(level);
            for (size_t pixels = 0; pixels <= 40; ++pixels) {
                // Offsets 0 to 3 shift where the row starts, so 16-bit and 32-bit samples land on
                // misaligned addresses.
                for (size_t offset = 0; offset < 4; ++offset) {
                    const size_t rowBytes = pixels * layout.bytesPerPixel;
                    // Example: rgb16 with 5 pixels at offset 3 gives 64 + 3 + 30 + 64 = 161 bytes.
                    const size_t total = kGuard + offset + rowBytes + kGuard;
                    const std::vector<unsigned char> original = RandomBytes(total, layout.bytesPerPixel, rng);
                    std::vector<unsigned char> expected = original;
                    // The scalar reference also runs in place, so comparing whole buffers checks
                    // both the row and the untouched guard bytes.
                    unsigned char* row = expected.data() + kGuard + offset;
                    (enhanceRowsScalar.*layout.fn)(row, row, pixels);

                    std::vector<unsigned char> inPlace = original;
                    row = inPlace.data() + kGuard + offset;
                    (f.*layout.fn)(row, row, pixels);
                    ASSERT_TRUE(inPlace == expected) << layout.name << ", " << simdLevelName(level)
                                                     << ", in place, " << pixels << " pixels at offset " << offset;

                    std::vector<unsigned char> copied = original;
                    // The input is a separate buffer, so this case writes into another buffer.
                    // That buffer starts as the original, so its guard bytes are checked too.
                    const std::vector<unsigned char> source = original;
                    (f.*layout.fn)(source.data() + kGuard + offset, copied.data() + kGuard + offset, pixels);
                    ASSERT_TRUE(copied == expected) << layout.name << ", " << simdLevelName(level)
                                                    << ", copied, " << pixels << " pixels at offset " << offset;
                }
            }
        }
    }
}

TEST(RowLayout, PlanarRowsOfEveryLengthAndOffset) {
    RowEngine engine;
    engine.derive(kGrade);
    Random rng(9);
    for (SimdLevel level : VectorLevels()) {
        const EnhanceRowFunctions& f = *enhanceRowFunctionsFor(level);
        for (size_t pixels = 0; pixels <= 40; ++pixels) {
            for (size_t offset = 0; offset < 3; ++offset) {
                // Each plane holds the offset bytes, the row and 16 trailing bytes, and the three
                // planes lie back to back. A write past a row lands in its trailing bytes or in
                // the next plane.
                const size_t planeBytes = offset + pixels + 16;
                std::vector<unsigned char> src = RandomBytes(3 * planeBytes, 1, rng);
                // Both outputs start with the same fill, so they stay equal outside the rows only
                // if neither function writes there.
                std::vector<unsigned char> expected(3 * planeBytes, 0xAB), actual(3 * planeBytes, 0xAB);
                const unsigned char* s[3];
                unsigned char *e[3], *a[3];
                for (int p = 0; p < 3; ++p) {
                    s[p] = src.data() + p * planeBytes + offset;
                    e[p] = expected.data() + p * planeBytes + offset;
                    a[p] = actual.data() + p * planeBytes + offset;
                }
                // The planes are passed at the given offset, so 8-bit planes of every length start
                // at shifted addresses.
                enhanceRowsScalar.planar8(s, e, pixels);
                f.planar8(s, a, pixels);
                ASSERT_TRUE(actual == expected) << simdLevelName(level) << ", " << pixels << " pixels at offset "
                                                << offset;
            }
        }
    }
}

// Every 8-bit grey of a single plane, for every parameter set, also with
// the image mode of a greyscale image (no saturation stage).
TEST(RowLayout, EveryGreyOfAnEightBitPlane) {
    // One engine is derived again for each set and mode.
    RowEngine engine;
    std::vector<unsigned char> input(256), expected(256), actual(256);
    // The input is every 8-bit value once.
    for (int v = 0; v < 256; ++v) input[size_t(v)] = (unsigned char)v;
    for (const ParameterSet& set : ParameterSets()) {
        // Each set runs under both the RGB mode and the greyscale mode, and the scalar result is
        // recomputed after each derive.
        for (int16_t mode : {plugInModeRGBColor, plugInModeGrayScale}) {
            engine.derive(set.values, mode);
            enhanceRowsScalar.gray8(input.data(), expected.data(), 256);
            for (SimdLevel level : VectorLevels()) {
                enhanceRowFunctionsFor(level)->gray8(input.data(), actual.data(), 256);
                EXPECT_TRUE(SamePixels(input.data(), expected.data(), actual.data(), 256, 1, 1, Pixel8))
                    << set.name << ", mode " << mode << ", " << simdLevelName(level);
            }
        }
    }
}

}  // namespace
}  // namespace speedtest
