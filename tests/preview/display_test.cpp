// Refreshing and drawing: where the preview lands in the allotted area,
// what the host's frame shows, "Show Original", and the watch cursor.
#include <gtest/gtest.h>

#include <cstdio>

#include "imagefile/image_io.h"

#include "engine/enhance_pixel.h"
#include "engine/internal_params.h"
#include "hostutil/property_suite_holder.h"
#include "plugin/plugin_globals.h"
#include "preview/proxy_buffers.h"
#include "preview/proxy_display.h"
#include "preview_fixture.h"

namespace {

using qhost::ColorModel;
using qhost::Document;

// A set of slider values chosen so that the adjusted copy differs from the original, which the
// frame test checks.
const ParameterValues kGrade = {{1.3, 5.0, 0.8, 1.2, 0.4, 0.2126, 0.7152, 0.0722}};

// Counts a rectangle as empty when it has no rows or no columns, so inverted rectangles also count
// as empty.
bool IsEmpty(const VRect& r) { return r.top >= r.bottom || r.left >= r.right; }

class PreviewDisplay : public PreviewTest {
protected:
    // The frame's pixels where the whole preview was drawn at (row, col).
    std::vector<uint8_t> Drawn(int32_t row, int32_t col, int planes) {
        // Returns an empty vector when the context has no frame, so a comparison fails instead of
        // reading through a null pointer.
        const qhost::ImageBuffer* frame = host->display().frame(host->platformContext());
        if (frame == nullptr) return {};
        return FramePlanes(*frame, row, col, pData.proxyHeight, pData.proxyWidth, planes);
    }
    // Counts only the set calls for 8BIM and wtch at index 0 with simple value 999 and no complex
    // value, which is how the watch cursor is suspended.
    int WatchSuspensions() {
        int n = 0;
        for (const qhost::PropertySetCall& c : host->properties().setCalls())
            if (c.signature == FourCC("8BIM") && c.key == FourCC("wtch") && c.index == 0 &&
                c.simpleValue == 999 && c.complexValue == nullptr)
                ++n;
        return n;
    }
};

TEST_F(PreviewDisplay, PlacementInTheAllottedArea) {
    // Only the proxy size matters here; pData is reset again at the end so later tests do not
    // inherit the 300 by 200 size.
    pData = proxyData{};
    pData.proxyWidth = 300;
    pData.proxyHeight = 200;
    // Larger in both directions: centred, with four bands to erase.
    proxyPlacement p = placeProxyInArea(VRect{10, 20, 311, 421});  // 401 x 301
    // The area is 401 wide and 301 tall, so the spare width 101 and height 101 each give 50 after
    // halving: dstRow is 10 + 50 = 60 and dstCol is 20 + 50 = 70, and the bands fill the rest from
    // 260 to 311 and from 370 to 421.
    EXPECT_EQ(p.dstRow, 10 + 50);
    EXPECT_EQ(p.dstCol, 20 + 50);
    EXPECT_EQ(p.srcRect.top, 0);
    EXPECT_EQ(p.srcRect.bottom, 200);
    EXPECT_EQ(p.srcRect.right, 300);
    EXPECT_EQ(p.bandAbove.bottom, 60);
    EXPECT_EQ(p.bandBelow.top, 260);
    EXPECT_EQ(p.bandBelow.bottom, 311);
    EXPECT_EQ(p.bandLeft.top, 60);
    EXPECT_EQ(p.bandLeft.bottom, 260);
    EXPECT_EQ(p.bandLeft.right, 70);
    EXPECT_EQ(p.bandRight.left, 370);
    EXPECT_EQ(p.bandRight.right, 421);
    // Smaller in both: the centred part of the area's size, no bands.
    p = placeProxyInArea(VRect{5, 5, 105, 155});  // 150 x 100
    EXPECT_EQ(p.dstRow, 5);
    EXPECT_EQ(p.dstCol, 5);
    // The area is 150 by 100, so the map is cut from (200 - 100) / 2 = 50 to 150 in rows and from
    // (300 - 150) / 2 = 75 to 225 in columns, and drawn at the area's own corner.
    EXPECT_EQ(p.srcRect.top, 50);
    EXPECT_EQ(p.srcRect.bottom, 150);
    EXPECT_EQ(p.srcRect.left, 75);
    EXPECT_EQ(p.srcRect.right, 225);
    EXPECT_TRUE(IsEmpty(p.bandAbove) && IsEmpty(p.bandBelow) && IsEmpty(p.bandLeft) && IsEmpty(p.bandRight));
    // Exactly the size: no bands, whole map.
    p = placeProxyInArea(VRect{0, 0, 200, 300});
    EXPECT_EQ(p.srcRect.bottom - p.srcRect.top, 200);
    EXPECT_TRUE(IsEmpty(p.bandAbove) && IsEmpty(p.bandLeft));
    pData = proxyData{};
}

// A 500 by 450 16-bit image in a 200 by 150 area fits at 166 by 150, so the height fills and the
// width is centred at column 40 + (200 - 166) / 2 = 57.
TEST_F(PreviewDisplay, TheFrameShowsTheAdjustedCopyAndTheCursorIsSuspended) {
    Document doc = PatternDocument(500, 450, ColorModel::RGB, 16);
    InDialog(doc, 200, 150, [&] {
        gParams->values = kGrade;
        SetupProxy();  // fit mode: 166 x 150
        const VRect area = AreaOf(200, 150, 12, 40);
        UpdateProxyItem(area, host->platformContext());
        const int32_t row = 12, col = 40 + (200 - pData.proxyWidth) / 2;
        EXPECT_EQ(Drawn(row, col, 3), BufferBytes(pData.modBuffer, 3));
        EXPECT_NE(BufferBytes(pData.modBuffer, 3), BufferBytes(pData.origBuffer, 3));
        ASSERT_EQ(host->display().calls().size(), 1u);
        EXPECT_EQ(host->display().calls()[0].imageMode, 3);  // the 8-bit mode of the family
        // One draw means exactly one suspension of the watch cursor.
        EXPECT_EQ(WatchSuspensions(), 1);
    });
}

TEST_F(PreviewDisplay, ShowOriginalIgnoresSlidersUntilSwitchedOff) {
    Document doc = PatternDocument(400, 300, ColorModel::Grey, 8);
    const VRect area = AreaOf(400, 300);
    InDialog(doc, 400, 300, [&] {
        gParams->values = kGrade;
        SetupProxy();
        UpdateProxyItem(area, host->platformContext());
        // The adjusted copy is saved here, so the checks below can prove that Show Original left
        // it untouched while the sliders moved.
        const std::vector<uint8_t> graded = BufferBytes(pData.modBuffer, 1);

        showOriginalMode = true;
        UpdateProxyItem(area, host->platformContext());
        EXPECT_EQ(Drawn(area.top, area.left, 1), BufferBytes(pData.origBuffer, 1));
        gParams->values.at(kBrightness) = 0.6;  // a slider moves: nothing changes
        UpdateProxyItem(area, host->platformContext());
        EXPECT_EQ(Drawn(area.top, area.left, 1), BufferBytes(pData.origBuffer, 1));
        EXPECT_EQ(BufferBytes(pData.modBuffer, 1), graded);

        showOriginalMode = false;
        // The call with true, after Show Original is switched off, is expected to rebuild the
        // adjusted copy from the current values, including the brightness 0.6 set while the
        // original was shown.
        UpdateProxyItem(area, host->platformContext(), true);
        ParameterValues now = kGrade;
        now.at(kBrightness) = 0.6;
        // The expected pixels are worked out separately from the document, not taken from the
        // plug-in's own buffers.
        const std::vector<uint8_t> expected =
            ExpectedAdjusted(ExpectedUnadjusted(doc), 1, size_t(pData.planeSize), now);
        EXPECT_EQ(BufferBytes(pData.modBuffer, 1), expected);
        EXPECT_EQ(Drawn(area.top, area.left, 1), expected);
        EXPECT_NE(expected, graded);
    });
}

TEST_F(PreviewDisplay, NothingIsDrawnAfterAnErrorWhileUpdatesWaitOrWithoutACallback) {
    Document doc = PatternDocument(400, 300, ColorModel::RGB, 8);
    const VRect area = AreaOf(400, 300);
    InDialog(doc, 400, 300, [&] {
        SetupProxy();
        // While updates are held back, a refresh must not reach the host's display at all.
        allowProxyUpdate = false;
        UpdateProxyItem(area, host->platformContext());
        EXPECT_TRUE(host->display().calls().empty());
        allowProxyUpdate = true;

        *gResult = -108;
        UpdateProxyItem(area, host->platformContext());
        EXPECT_TRUE(IsEmpty(paintProxyCentred(area, host->platformContext())));
        EXPECT_TRUE(host->display().calls().empty());
        *gResult = noErr;

        // With no displayPixels callback there is nothing to draw with, and the centred paint
        // again reports an empty rectangle.
        host->record().displayPixels = nullptr;
        UpdateProxyItem(area, host->platformContext());
        EXPECT_TRUE(IsEmpty(paintProxyCentred(area, host->platformContext())));
        EXPECT_TRUE(host->display().calls().empty());
    });
}

TEST_F(PreviewDisplay, NothingIsDrawnWithoutTheBufferToShow) {
    Document doc = PatternDocument(400, 300, ColorModel::RGB, 8);
    // A zero-width area leaves SetupProxy with no buffers, so the update neither draws nor
    // suspends the cursor.
    InDialog(doc, 0, 300, [&] {  // an empty area: no buffers at all
        SetupProxy();
        UpdateProxyItem(AreaOf(0, 300), host->platformContext());
        EXPECT_TRUE(host->display().calls().empty());
        EXPECT_EQ(WatchSuspensions(), 0);
    });
}

TEST_F(PreviewDisplay, WindowsPaintingCentresTheWholePreview) {
    Document doc = PatternDocument(400, 300, ColorModel::RGB, 32);
    InDialog(doc, 390, 290, [&] {
        gParams->values = kGrade;
        pData.zoomLevel = 1;
        SetupProxy();  // 390 x 290
        // The adjusted copy must be filled before painting, because the checks below compare the
        // painted pixels with modBuffer.
        ASSERT_TRUE(proxyRefresh(true));
        const VRect area = VRect{7, 9, 317, 419};  // 410 x 310
        const VRect drawn = paintProxyCentred(area, host->platformContext());
        // The centre is (left + right - width) / 2: left is (9 + 419 - 390) / 2 = 19 and top is (7
        // + 317 - 290) / 2 = 17.
        EXPECT_EQ(drawn.left, (9 + 419 - 390) / 2);
        EXPECT_EQ(drawn.top, (7 + 317 - 290) / 2);
        EXPECT_EQ(drawn.right - drawn.left, 390);
        EXPECT_EQ(Drawn(drawn.top, drawn.left, 3), BufferBytes(pData.modBuffer, 3));
        EXPECT_EQ(WatchSuspensions(), 0);
    });
}

// Without the property suite the preview still draws, keeps the cursor as
// it is, and no exception reaches the caller (a dialog procedure).
TEST_F(PreviewDisplay, DrawingWithoutThePropertySuite) {
    Document doc = PatternDocument(300, 200, ColorModel::RGB, 8);
    // Providing the suite as null makes it unavailable to the plug-in, which is why sPSProperty is
    // expected to stay null.
    host->basic().Provide(kPSPropertySuite, kPSPropertySuiteVersion, nullptr);
    InDialog(doc, 300, 200, [&] {
        SetupProxy();
        const VRect area = AreaOf(300, 200);
        // Two updates in a row check that a missing suite is handled on every call, not only on
        // the first one.
        EXPECT_NO_THROW(UpdateProxyItem(area, host->platformContext()));
        EXPECT_NO_THROW(UpdateProxyItem(area, host->platformContext()));
        EXPECT_EQ(host->display().calls().size(), 2u);
        EXPECT_EQ(Drawn(area.top, area.left, 3), BufferBytes(pData.modBuffer, 3));
        EXPECT_EQ(WatchSuspensions(), 0);
        EXPECT_EQ(sPSProperty.get(), nullptr);
    });
}

TEST_F(PreviewDisplay, TheFrameCanBeSavedAsAnImage) {
    Document doc = PatternDocument(120, 80, ColorModel::RGB, 8);
    // The file is written to the build's bin directory and removed at the end of the test.
    const std::string path = std::string(QUILLANTRIX_BIN_DIR) + "/preview_frame_test.ppm";
    InDialog(doc, 120, 80, [&] {
        SetupProxy();
        UpdateProxyItem(AreaOf(120, 80, 0, 0), host->platformContext());
    });
    // The frame is read after InDialog returns: the host keeps the frame for the context once the
    // dialog has closed.
    const qhost::ImageBuffer* frame = host->display().frame(host->platformContext());
    ASSERT_NE(frame, nullptr);
    qhost::WriteFrameImage(path, *frame);
    const qhost::ImageBuffer back = qhost::ReadImage(path);
    EXPECT_EQ(back.width, 120);
    EXPECT_EQ(back.height, 80);
    EXPECT_EQ(back.pixels, frame->pixels);
    std::remove(path.c_str());
}

}  // namespace
