// The 16-bit mapping between files and the host, and the size limits of
// image buffers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "image/image_buffer.h"
#include "imagefile/image_depth16.h"

using namespace qhost;

// Covers the whole host range, 0 to 32768 inclusive.
TEST(Depth16Mapping, EveryHostValueSurvivesAFileRoundTrip) {
    for (uint32_t host = 0; host <= 32768; ++host) {
        const uint16_t file = FileFromHost16(uint16_t(host));
        ASSERT_EQ(HostFromFile16(file), host) << "host value " << host << " written as " << file;
    }
}

// Both formulas divide with rounding to nearest, adding about half the divisor. 64-bit operands
// keep the products from overflowing.
TEST(Depth16Mapping, MatchesTheFormulasForEveryValue) {
    for (uint64_t file = 0; file <= 65535; ++file)
        ASSERT_EQ(HostFromFile16(uint16_t(file)), (file * 32768 + 32767) / 65535) << file;
    for (uint64_t host = 0; host <= 32768; ++host)
        ASSERT_EQ(FileFromHost16(uint16_t(host)), (host * 65535 + 16384) / 32768) << host;
}

// Traced through the formula, host 16384 gives (16384 × 65535 + 16384) / 32768 = 16384 × 65536 /
// 32768 = 32768.
TEST(Depth16Mapping, EndsAndMiddleLandOnEachOther) {
    EXPECT_EQ(HostFromFile16(0), 0);
    EXPECT_EQ(HostFromFile16(65535), 32768);
    EXPECT_EQ(FileFromHost16(0), 0);
    EXPECT_EQ(FileFromHost16(32768), 65535);
    EXPECT_EQ(FileFromHost16(16384), 32768);
    EXPECT_EQ(HostFromFile16(32768), 16384);
    // Out-of-range host values do not wrap around.
    EXPECT_EQ(FileFromHost16(40000), 65535);
    EXPECT_EQ(FileFromHost16(65535), 65535);
}

// Steps of 0 or 1 starting at 0, together with 65535 mapping to 32768, mean every host value is
// reached by some file value.
TEST(Depth16Mapping, FileToHostIsMonotonicAndCoversTheHostRange) {
    uint16_t previous = 0;
    for (uint32_t file = 0; file <= 65535; ++file) {
        const uint16_t host = HostFromFile16(uint16_t(file));
        ASSERT_GE(host, previous);
        ASSERT_LE(host - previous, 1);
        previous = host;
    }
}

// CMYK plus one alpha channel gives 5 channels × 2 bytes = 10 per pixel; 5 pixels make 50 bytes
// per row; 3 rows make 150 bytes. Row 2 starts 2 × 50 = 100 bytes after row 0.
TEST(ImageLayout, AccessorsFollowTheShape) {
    const ImageBuffer image = MakeImageBuffer(5, 3, 16, ColorModel::CMYK, 1);
    EXPECT_EQ(image.colorChannels, 4);
    EXPECT_EQ(image.channels(), 5);
    EXPECT_EQ(image.bytesPerSample(), 2u);
    EXPECT_EQ(image.pixelBytes(), 10u);
    EXPECT_EQ(image.rowBytes(), 50u);
    EXPECT_EQ(image.pixels.size(), 150u);
    EXPECT_EQ(image.row(2) - image.row(0), 100);
    EXPECT_EQ(ImageBufferProblem(image), "");
}

// The limit is inclusive: a 32768 × 32768 grey image of 4-byte samples is exactly 4 GiB and
// passes, and one more row fails. A width of 2^32 is refused as too large, separately from the
// byte limit.
TEST(ImageLayout, RefusesShapesItCannotHold) {
    struct Case {
        int64_t width, height;
        int depth, alpha;
        const char* fragment;
    };
    const Case cases[] = {
        {100000, 100000, 8, 0, "more than the 4.0 GiB limit"},
        {2147483647, 2147483647, 32, 3, "more than the 4.0 GiB limit"},
        {4294967296LL, 1, 8, 0, "too large"},
        {0, 10, 8, 0, "empty"},
        {10, -1, 8, 0, "empty"},
        {10, 10, 12, 0, "depth of 12 bits"},
        {10, 10, 8, 65, "extra channels"},
    };
    for (const Case& c : cases) {
        const std::string problem = ImageLayoutProblem(c.width, c.height, c.depth, ColorModel::RGB, c.alpha);
        EXPECT_NE(problem.find(c.fragment), std::string::npos) << c.width << "x" << c.height << ": " << problem;
    }
    EXPECT_THROW(MakeImageBuffer(100000, 100000, 16, ColorModel::RGB), std::invalid_argument);
    // Just under the limit the shape is accepted (without allocating here).
    EXPECT_EQ(ImageLayoutProblem(32768, 32768, 32, ColorModel::Grey, 0), "");
    EXPECT_NE(ImageLayoutProblem(32768, 32769, 32, ColorModel::Grey, 0), "");
}

// A 4 × 4 RGB image of 8-bit samples holds 48 bytes; dropping one leaves 47.
TEST(ImageLayout, NamesInconsistentBuffers) {
    ImageBuffer image = MakeImageBuffer(4, 4, 8, ColorModel::RGB);
    image.pixels.pop_back();
    EXPECT_NE(ImageBufferProblem(image).find("47 bytes, 48 expected"), std::string::npos);
    image = MakeImageBuffer(4, 4, 8, ColorModel::RGB);
    image.colorChannels = 4;
    EXPECT_NE(ImageBufferProblem(image).find("colour channels"), std::string::npos);
}
