// TIFF files whose structure the host refuses rather than read wrongly:
// several pages, and strip offsets and counts too few for the image.
#include <gtest/gtest.h>

#include "imagefile/image_io.h"
#include "imageio_fixture.h"
#include "photo_fixtures.h"

using namespace qhost;
using namespace imageio_test;

namespace {

class TiffStructureTest : public ImageFileTest {};

TEST_F(TiffStructureTest, RefusesSeveralPagesAndMissingStrips) {
    struct Case {
        const char* name;
        void (*make)(const std::string&);
        const char* message;
    };
    const Case cases[] = {
        {"pages.tif", MakeTwoPageTiff, "the TIFF file holds 2 pages; only single-page files can be filtered"},
        {"rows.tif", MakeStripCountMismatchTiff,
         "malformed TIFF: strip 2 of 64 has no data (too few strip offsets or counts)"},
        {"planes.tif", MakeShortPlanarTiff, "malformed TIFF: strip 2 of 3 has no data (too few strip offsets or counts)"},
    };
    for (const Case& c : cases) {
        const std::string path = scratch.file(c.name);
        c.make(path);
        EXPECT_EQ(ReadErrorOf(path), "'" + path + "': " + c.message);
    }
}

}  // namespace
