// Writing an image while it is being made, as the tool writes a filter's
// result during the run: band after band becomes final, and the file must
// end up holding the final image whatever the order of the work.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "imagefile/image_background_write.h"
#include "imagefile/image_io.h"
#include "imageio_fixture.h"

using namespace qhost;
using namespace imageio_test;

namespace {

// Rows first..last - 1 of from into to.
void CopyRows(const ImageBuffer& from, ImageBuffer& to, int32_t first, int32_t last) {
    std::memcpy(to.row(first), from.row(first), size_t(last - first) * from.rowBytes());
}

// Makes `final` in `image` band by band, as a filter walks its tiles:
// each band is announced, then after a pause (time for the writer to catch
// up with what is final) its rows change.
void MakeInBands(const ImageBuffer& final, ImageBuffer& image, BackgroundImageWrite& write, int32_t band) {
    for (int32_t top = 0; top < image.height; top += band) {
        write.ChangingFrom(top);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CopyRows(final, image, top, std::min(image.height, top + band));
    }
}

struct WalkCase {
    const char* name;
    int depth;
};

std::vector<WalkCase> WalkCases() {
    std::vector<WalkCase> cases = {{"walk.pam", 16}, {"walk.pfm", 32}};
    if (ImageFileFormatAvailable(ImageFileFormat::TIFF)) {
        // Several strips at each depth; at 16 bits several groups of
        // converted strips.
        cases.push_back({"walk8.tif", 8});
        cases.push_back({"walk16.tif", 16});
        cases.push_back({"walk32.tif", 32});
    }
    if (ImageFileFormatAvailable(ImageFileFormat::PNG)) cases.push_back({"walk.png", 8});
    return cases;
}

TEST_F(ImageFileTest, WrittenAlongsideTheBandsItHoldsTheFinalImage) {
    for (const WalkCase& c : WalkCases()) {
        SCOPED_TRACE(c.name);
        const ImageBuffer final = PatternImage(1000, 2000, c.depth, ColorModel::RGB, 0, 1);
        ImageBuffer image = PatternImage(1000, 2000, c.depth, ColorModel::RGB, 0, 2);
        const std::string target = scratch.file(c.name);
        {
            BackgroundImageWrite write(target, image);
            MakeInBands(final, image, write, 61);
            write.Commit();
            EXPECT_TRUE(write.writtenAlongside());
        }
        EXPECT_TRUE(SameImage(final, ReadImage(target)));
        EXPECT_EQ(scratch.entries(), std::vector<std::string>{c.name});
        std::filesystem::remove(target);
    }
}

TEST_F(ImageFileTest, BandsChangedAgainAreWrittenAfresh) {
    for (const WalkCase& c : WalkCases()) {
        SCOPED_TRACE(c.name);
        const ImageBuffer first = PatternImage(1000, 2000, c.depth, ColorModel::RGB, 0, 1);
        const ImageBuffer second = PatternImage(1000, 2000, c.depth, ColorModel::RGB, 0, 3);
        ImageBuffer image = PatternImage(1000, 2000, c.depth, ColorModel::RGB, 0, 2);
        const std::string target = scratch.file(c.name);
        {
            BackgroundImageWrite write(target, image);
            // A first pass over the whole image, then a second one that
            // starts again at the top, with the writer well ahead of it.
            MakeInBands(first, image, write, 500);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            MakeInBands(second, image, write, 500);
            write.Commit();
            EXPECT_FALSE(write.writtenAlongside());
        }
        EXPECT_TRUE(SameImage(second, ReadImage(target)));
        std::filesystem::remove(target);
    }
}

TEST_F(ImageFileTest, BackgroundWriteWithoutCommitLeavesTheTargetAsItWas) {
    const std::string target = scratch.file("kept.pam");
    WriteImage(target, PatternImage(3, 3, 8, ColorModel::RGB, 0, 1));
    const std::vector<uint8_t> before = ReadBytes(target);
    const ImageBuffer final = PatternImage(400, 300, 8, ColorModel::RGB, 0, 4);
    ImageBuffer image = PatternImage(400, 300, 8, ColorModel::RGB, 0, 5);
    {
        BackgroundImageWrite write(target, image);
        MakeInBands(final, image, write, 64);  // the run then fails: no Commit
    }
    EXPECT_EQ(ReadBytes(target), before);
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"kept.pam"});

    // Refused before anything is created.
    const std::string refused = ErrorOf([&] { BackgroundImageWrite write(scratch.file("grey.pgm"), image); });
    EXPECT_NE(refused.find("PGM cannot hold"), std::string::npos) << refused;
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"kept.pam"});
}

#if !defined(_WIN32)
TEST_F(ImageFileTest, BackgroundWriteFailingHalfWayReportsItAtCommit) {
    for (const WalkCase& c : WalkCases()) {
        SCOPED_TRACE(c.name);
        const std::string target = scratch.file(c.name);
        const ImageBuffer final = PatternImage(300, 200, c.depth, ColorModel::RGB, 0, 1);
        ImageBuffer image = final;
        std::string message;
        {
            FileSizeLimit limit(1000);
            BackgroundImageWrite write(target, image);
            MakeInBands(final, image, write, 20);
            message = ErrorOf([&] { write.Commit(); });
        }
        EXPECT_NE(message.find(QuotedPath(target)), std::string::npos) << message;
        EXPECT_TRUE(scratch.entries().empty());
    }
}
#endif

}  // namespace
