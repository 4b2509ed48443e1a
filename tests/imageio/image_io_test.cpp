// Choosing formats by content and by name, refusing images a format cannot
// hold, and replacing files only when they were written completely.
#include <gtest/gtest.h>

#include <filesystem>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "imagefile/image_io.h"
#include "imageio_fixture.h"

using namespace qhost;
using namespace imageio_test;
namespace fs = std::filesystem;

// The file is written as PPM and then renamed to an extension that names no format. Reading it and
// DetectImageFileFormat can then only succeed by looking at the bytes, and detection must still
// report PPM.
TEST_F(ImageFileTest, ReadsByContentWhateverTheName) {
    const ImageBuffer image = PatternImage(6, 4, 16, ColorModel::RGB, 0);
    WriteImage(scratch.file("image.ppm"), image);
    fs::rename(scratch.file("image.ppm"), scratch.file("image.dat"));
    EXPECT_TRUE(SameImage(image, ReadImage(scratch.file("image.dat"))));
    EXPECT_EQ(DetectImageFileFormat(scratch.file("image.dat")), ImageFileFormat::PPM);
}

// Only the final extension counts, so the dot in the folder "b.c" must not be taken for one, and
// case is ignored. Writing "UPPER.PGM" and detecting its content shows that an uppercase name
// still produces a PGM file.
TEST_F(ImageFileTest, ChoosesTheOutputFormatByExtensionIgnoringCase) {
    EXPECT_EQ(ImageFileFormatForPath("a/b.c/photo.PGM"), ImageFileFormat::PGM);
    EXPECT_EQ(ImageFileFormatForPath("photo.Pam"), ImageFileFormat::PAM);
    EXPECT_EQ(ImageFileFormatForPath("photo.pfm"), ImageFileFormat::PFM);
    const ImageBuffer image = PatternImage(3, 3, 8, ColorModel::Grey, 0);
    WriteImage(scratch.file("UPPER.PGM"), image);
    EXPECT_EQ(DetectImageFileFormat(scratch.file("UPPER.PGM")), ImageFileFormat::PGM);
    EXPECT_EQ(ImageFileFormatForPath("x.TIFF"), ImageFileFormat::TIFF);
    EXPECT_EQ(ImageFileFormatForPath("x.tif"), ImageFileFormat::TIFF);
    EXPECT_EQ(ImageFileFormatForPath("x.png"), ImageFileFormat::PNG);
}

TEST_F(ImageFileTest, RefusesOutputsThatCannotHoldTheImage) {
    struct Case {
        const char* name;
        ImageBuffer image;
        const char* fragment;
    };
    // Storage cut to 5 bytes, where a 4×4 8-bit RGB image needs 4*4*3 = 48, makes the
    // invalid-image case whose message quotes both numbers.
    ImageBuffer broken = PatternImage(4, 4, 8, ColorModel::RGB, 0);
    broken.pixels.resize(5);
    const Case cases[] = {
        {"photo.webp", PatternImage(2, 2, 8, ColorModel::RGB, 0), "unknown extension '.webp' (use "},
        {"photo", PatternImage(2, 2, 8, ColorModel::RGB, 0), "no extension (use "},
        {"rgb.pgm", PatternImage(2, 2, 8, ColorModel::RGB, 0), "PGM cannot hold this image (8-bit RGB)"},
        {"alpha.pgm", PatternImage(2, 2, 16, ColorModel::Grey, 1), "PGM cannot hold this image (16-bit greyscale with alpha)"},
        {"float.ppm", PatternImage(2, 2, 32, ColorModel::RGB, 0), "PPM cannot hold this image (32-bit float RGB)"},
        {"lab.pam", PatternImage(2, 2, 8, ColorModel::Lab, 0), "PAM cannot hold this image (8-bit Lab)"},
        {"two_alpha.pam", PatternImage(2, 2, 8, ColorModel::RGB, 2), "PAM cannot hold this image (8-bit RGB with 2 extra channels)"},
        {"eight.pfm", PatternImage(2, 2, 8, ColorModel::Grey, 0), "PFM cannot hold this image (8-bit greyscale)"},
        {"cmyk.pfm", PatternImage(2, 2, 32, ColorModel::CMYK, 0), "PFM cannot hold this image (32-bit float CMYK)"},
        {"broken.ppm", broken, "cannot write an invalid image: pixel storage holds 5 bytes, 48 expected"},
        {"cmyk.png", PatternImage(2, 2, 8, ColorModel::CMYK, 0), "PNG cannot hold this image (8-bit CMYK)"},
        {"float.png", PatternImage(2, 2, 32, ColorModel::RGB, 0), "PNG cannot hold this image (32-bit float RGB)"},
        {"lab.png", PatternImage(2, 2, 16, ColorModel::Lab, 0), "PNG cannot hold this image (16-bit Lab)"},
        {"lab.tif", PatternImage(2, 2, 32, ColorModel::Lab, 0), "32-bit float Lab"},
        {"alpha.jpg", PatternImage(2, 2, 8, ColorModel::RGB, 1), "JPEG cannot hold this image (8-bit RGB with alpha"},
        {"deep.jpg", PatternImage(2, 2, 16, ColorModel::Grey, 0), "JPEG cannot hold this image (16-bit greyscale"},
    };
    // Each refusal must happen before the disk is touched: no file may exist at the path
    // afterwards, and CheckImageWritable must throw the same kind of error without writing.
    for (const Case& c : cases) {
        const std::string path = scratch.file(c.name);
        const std::string message = ErrorOf([&] { WriteImage(path, c.image); });
        // Position 0 means the message begins with the quoted path; merely containing it would not
        // pass.
        EXPECT_EQ(message.find(QuotedPath(path)), 0u) << message;
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        EXPECT_THROW(CheckImageWritable(path, c.image), ImageFileError) << c.name;
        EXPECT_FALSE(fs::exists(path)) << c.name;
    }
}

// The replacement differs in size, depth and seed, so reading it back proves the old content is
// gone. The folder listing proves no temporary file is left beside the target. A target that does
// not exist yet is created the same way.
TEST_F(ImageFileTest, AtomicWriteReplacesTheTargetAndLeavesNothingElse) {
    const std::string target = scratch.file("out.ppm");
    WriteImage(target, PatternImage(5, 5, 8, ColorModel::RGB, 0, 1));
    const ImageBuffer replacement = PatternImage(9, 3, 16, ColorModel::RGB, 0, 2);
    WriteImageAtomically(target, replacement);
    EXPECT_TRUE(SameImage(replacement, ReadImage(target)));
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"out.ppm"});
    WriteImageAtomically(scratch.file("new.pam"), replacement);
    EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"new.pam", "out.ppm"}));
}

// Three different failures run against one folder. After all of them the original bytes and the
// folder listing must be unchanged.
TEST_F(ImageFileTest, FailedAtomicWritesLeaveTheTargetIntact) {
    const std::string target = scratch.file("keep.pgm");
    const ImageBuffer original = PatternImage(4, 4, 8, ColorModel::Grey, 0);
    WriteImage(target, original);
    const std::vector<uint8_t> before = ReadBytes(target);

    // Refused before anything is written.
    const std::string refused = ErrorOf([&] { WriteImageAtomically(target, PatternImage(4, 4, 8, ColorModel::RGB, 0)); });
    EXPECT_NE(refused.find("PGM cannot hold"), std::string::npos) << refused;

    // The target is a folder: refused before anything is written.
    const std::string folder = scratch.file("folder.pgm");
    // A folder carries an image extension, so only the path's kind can stop the write. The message
    // must say it is not a regular file, and the folder must survive.
    fs::create_directory(folder);
    const std::string renameFailed = ErrorOf([&] { WriteImageAtomically(folder, original); });
    EXPECT_NE(renameFailed.find(QuotedPath(folder) + ": not a regular file"), std::string::npos) << renameFailed;
    EXPECT_TRUE(fs::is_directory(folder));

    // The folder of the target does not exist.
    const std::string nowhere = scratch.file("missing") + "/out.pgm";
    const std::string noFolder = ErrorOf([&] { WriteImageAtomically(nowhere, original); });
    EXPECT_NE(noFolder.find("cannot create a temporary file beside " + QuotedPath(nowhere)), std::string::npos)
        << noFolder;

    EXPECT_EQ(ReadBytes(target), before);
    // The listing shows that none of the three failures left a temporary file; folder.pgm is there
    // only because this test made it.
    EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"folder.pgm", "keep.pgm"}));
}

#if !defined(_WIN32)
// Every format runs at both sizes under a 1000-byte file limit. The write must fail with the
// target's path in the message, and the small file written earlier must remain byte for byte.
TEST_F(ImageFileTest, AtomicWriteFailingHalfWayLeavesTheTargetIntact) {
    const std::vector<std::string> names = {"half.ppm", "half.pfm", "half.tif", "half.png"};
    for (const std::string& name : names) {
        // Large: a write fails on the way; small: only the final flush
        // of the buffered data does.
        for (int32_t size : {200, 20}) {
            SCOPED_TRACE(name + " " + std::to_string(size));
            const std::string target = scratch.file(name);
            // PFM holds only 32-bit float images, so it gets depth 32 while the other formats get
            // 8.
            const bool isFloat = name == "half.pfm";
            const ImageBuffer small = PatternImage(2, 2, isFloat ? 32 : 8, ColorModel::RGB, 0, 1);
            // At 8-bit RGB, size 200 means 200*200*3 = 120000 sample bytes and size 20 means 1200;
            // both exceed the 1000-byte limit.
            const ImageBuffer large = PatternImage(size, size, isFloat ? 32 : 8, ColorModel::RGB, 0, 2);
            WriteImage(target, small);
            const std::vector<uint8_t> before = ReadBytes(target);
            std::string message;
            {
                // The limit lives only inside this block. Its destructor restores the old limit
                // before the target is read back and before the next round writes its small file.
                FileSizeLimit limit(1000);
                message = ErrorOf([&] { WriteImageAtomically(target, large); });
            }
            EXPECT_NE(message.find(QuotedPath(target)), std::string::npos) << message;
            EXPECT_EQ(ReadBytes(target), before);
            EXPECT_EQ(scratch.entries(), std::vector<std::string>{name});
            // Removing the target lets the next round start from a fresh small file. It also keeps
            // the folder listing at exactly one name.
            fs::remove(target);
        }
    }
}

TEST_F(ImageFileTest, AtomicWriteKeepsTheTargetsPermissions) {
    const std::string target = scratch.file("mode.pgm");
    WriteImage(target, PatternImage(2, 2, 8, ColorModel::Grey, 0));
    // 0640 differs from the mode a newly created file usually gets, so keeping it proves the write
    // carried the old mode over.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    WriteImageAtomically(target, PatternImage(3, 3, 8, ColorModel::Grey, 0));
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The 0777 mask keeps only the permission bits of st_mode and drops the file-type bits.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}
#endif
