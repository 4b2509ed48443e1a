// A row writer whose file cannot grow (a full disk, here a file size
// limit) fails at the band whose bytes do not fit, with the system's
// reason, for each format written a band at a time.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <filesystem>

#include "imagefile/image_io.h"
#include "imagefile/image_rows.h"
#include "imageio_fixture.h"

using namespace qhost;
using namespace imageio_test;

TEST_F(ImageFileTest, RowWritersFailAtTheBandThatDoesNotFit) {
    struct Case {
        ImageFileFormat format;
        const char* name;
        int depth;
    };
    const Case cases[] = {{ImageFileFormat::PPM, "full.ppm", 16},
                          {ImageFileFormat::PFM, "full.pfm", 32},
                          {ImageFileFormat::PNG, "full.png", 8},
                          {ImageFileFormat::JPEG, "full.jpg", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Noise compresses badly: every format needs far more than the limit.
        const ImageBuffer image = PatternImage(64, 2048, c.depth, ColorModel::RGB, 0);
        const std::string path = scratch.file(c.name);
        int32_t failedAt = -1;
        std::string error = "(no error)";
        {
            const FileSizeLimit limit(32 * 1024);
            std::unique_ptr<ImageRowWriter> writer = CreateImageRowWriter(c.format, path, ShapeOf(image), path);
            for (int32_t y = 0; y < image.height && failedAt < 0; y += 64) {
                error = ErrorOf([&] { writer->WriteRows(image.row(y), nullptr, 64); });
                if (error != "(no error)") failedAt = y;
            }
        }
        EXPECT_NE(error.find("cannot write " + QuotedPath(path)), std::string::npos) << error;
        EXPECT_GE(failedAt, 0);
        EXPECT_LT(failedAt, image.height / 2);
        EXPECT_TRUE(std::filesystem::remove(path));
    }
}

#endif  // !_WIN32
