// Panning: the view moves as far as the image allows, the buffers follow,
// a cancelled pan fetches nothing, fit mode does not pan, and a host error
// keeps the old picture.
#include <gtest/gtest.h>

#include "engine/enhance_pixel.h"
#include "engine/internal_params.h"
#include "plugin/host_result_codes.h"
#include "plugin/plugin_globals.h"
#include "plugin/rect_access.h"
#include "preview/proxy_buffers.h"
#include "preview/proxy_geometry.h"
#include "preview/proxy_pan.h"
#include "preview_fixture.h"

namespace {

using qhost::ColorModel;
using qhost::Document;
using qhost::FaultKind;

// One grade shared by Start and ExpectCurrentView, so the reference adjusted copy is worked out
// with the very values the preview was computed with.
const ParameterValues kGrade = {{0.9, 12.0, 0.5, 1.6, 0.7, 0.3, 0.59, 0.11}};

// Start must run inside an InDialog body, where pData has just been reset for the allotted area.
class PreviewPan : public PreviewTest {
protected:
    // Sets up the preview at level with the grade applied.
    void Start(int32_t level) {
        // The values go in before SetupProxy and the update, because calcInternalFilterParams
        // prepares the engine from gParams->values.
        gParams->values = kGrade;
        pData.zoomLevel = level;
        SetupProxy();
        updateModifiedProxyBuffer(enhancePixelUint8, calcInternalFilterParams);
    }
    // Compares both copies with references built from the document alone; planes is 3 for RGB and
    // 1 for grey.
    void ExpectCurrentView(const Document& doc, int planes) {
        const std::vector<uint8_t> unadjusted = ExpectedUnadjusted(doc);
        EXPECT_EQ(BufferBytes(pData.origBuffer, planes), unadjusted);
        EXPECT_EQ(BufferBytes(pData.modBuffer, planes),
                  ExpectedAdjusted(unadjusted, planes, size_t(pData.planeSize), kGrade));
    }
};

TEST_F(PreviewPan, DraggingMovesTheImageWithThePointer) {
    Document doc = PatternDocument(900, 700, ColorModel::RGB, 8);
    InDialog(doc, 300, 200, [&] {
        Start(1);
        const VRect before = GetInRect();
        VPoint last{100, 100};
        // VPoint is braced {v, h}: from last (100, 100) the pointer moves h +30 and v -10, the
        // offsets move the opposite way (-30, +10) so the image follows the pointer, and last
        // becomes the new pointer position.
        processProxyDrag(VPoint{90, 130}, last, enhancePixelUint8);  // pointer right 30, up 10
        EXPECT_EQ(last.h, 130);
        EXPECT_EQ(last.v, 90);
        EXPECT_EQ(pData.offsetH, -30);
        EXPECT_EQ(pData.offsetV, 10);
        const VRect after = GetInRect();
        EXPECT_EQ(after.left, before.left - 30);
        EXPECT_EQ(after.top, before.top + 10);
        // At level 1 the focal point equals the offsets.
        EXPECT_EQ(pData.focalPoint.h, -30);
        EXPECT_EQ(pData.focalPoint.v, 10);
        ExpectCurrentView(doc, 3);
    });
}

TEST_F(PreviewPan, PansInEveryDirectionAndBeyondTheEdges) {
    Document doc = PatternDocument(1300, 900, ColorModel::Grey, 16);
    InDialog(doc, 250, 180, [&] {
        Start(2);  // 650 x 450 at level 2
        // At level 2 the 650 x 450 view in 250 x 180 lets offsetH run from -200 to 200 and offsetV
        // from -135 to 135; steps such as {249, 0} and {100000, 100000} overshoot and must stop
        // there, which the bounds in ExpectedUnadjusted check.
        const int32_t steps[][2] = {{7, 0}, {0, -11}, {-40, 25}, {249, 0}, {0, 179},
                                    {-1000, -1000}, {251, 181}, {3, -2}, {100000, 100000}};
        for (const auto& s : steps) {
            SCOPED_TRACE(testing::Message() << "pan " << s[0] << ", " << s[1]);
            proxySlide(s[0], s[1], enhancePixelUint8);
            ExpectCurrentView(doc, 1);
            VPoint focal;
            // The focal point must match what translatePointForZoom gives for the current offsets
            // at level 2; the point is braced {v, h}.
            translatePointForZoom(2, 1, VPoint{pData.offsetV, pData.offsetH}, focal);
            EXPECT_EQ(pData.focalPoint.h, focal.h);
            EXPECT_EQ(pData.focalPoint.v, focal.v);
        }
    });
}

TEST_F(PreviewPan, APanCancelledAtTheEdgeChangesNothingAndFetchesNothing) {
    Document doc = PatternDocument(900, 700, ColorModel::RGB, 8);
    InDialog(doc, 300, 200, [&] {
        Start(1);
        // With the whole 900-wide image in 300, offsetH can go no lower than -300, so -5000 stops
        // at the left edge and the next -1 has nowhere to go.
        proxySlide(-5000, 0, enhancePixelUint8);  // to the left edge
        // The host counts AdvanceState calls; an unchanged count shows that the cancelled pan
        // asked the host for nothing.
        const int fetches = host->faults().count(FaultKind::AdvanceState);
        const BufferID mod = pData.modBufferID, orig = pData.origBufferID;
        const std::vector<uint8_t> shown = BufferBytes(pData.modBuffer, 3);
        const VPoint focal = pData.focalPoint;
        proxySlide(-1, 0, enhancePixelUint8);
        EXPECT_EQ(host->faults().count(FaultKind::AdvanceState), fetches);
        EXPECT_EQ(pData.modBufferID, mod);
        EXPECT_EQ(pData.origBufferID, orig);
        EXPECT_EQ(BufferBytes(pData.modBuffer, 3), shown);
        EXPECT_EQ(pData.focalPoint.h, focal.h);
    });
}

TEST_F(PreviewPan, FitModeDoesNotPan) {
    Document doc = PatternDocument(900, 700, ColorModel::RGB, 8);
    InDialog(doc, 300, 200, [&] {
        Start(0);
        // Level 0 is fit mode: the drag must neither fetch nor change the offsets.
        const int fetches = host->faults().count(FaultKind::AdvanceState);
        VPoint last{10, 10};
        processProxyDrag(VPoint{50, 60}, last, enhancePixelUint8);
        EXPECT_EQ(host->faults().count(FaultKind::AdvanceState), fetches);
        EXPECT_EQ(pData.offsetH, 0);
        EXPECT_EQ(pData.offsetV, 0);
        ExpectCurrentView(doc, 3);
    });
}

TEST_F(PreviewPan, AHostErrorKeepsTheOldAdjustedCopy) {
    Document doc = PatternDocument(900, 700, ColorModel::RGB, 8);
    for (int failing : {1, 3}) {  // the pan's own fetch, or a plane of the refetch
        SCOPED_TRACE(failing);
        InDialog(doc, 300, 200, [&] {
            Start(1);
            const BufferID mod = pData.modBufferID;
            const std::vector<uint8_t> shown = BufferBytes(pData.modBuffer, 3);
            // Arms failure of the AdvanceState call that comes failing calls after those already
            // made.
            host->faults().failNth(FaultKind::AdvanceState, host->faults().count(FaultKind::AdvanceState) + failing);
            proxySlide(20, 20, enhancePixelUint8);
            // The host's error code lands in *gResult, which is reset to noErr at the end of the
            // body.
            EXPECT_EQ(*gResult, -108);
            EXPECT_EQ(pData.modBufferID, mod);
            EXPECT_EQ(BufferBytes(pData.modBuffer, 3), shown);
            *gResult = noErr;
        });
        // Disarms the fault on this host once its run is over.
        host->faults().clear();
    }
    // The fresh buffer of the failed pan must have been freed: checked at unload.
}

TEST_F(PreviewPan, WithoutASecondBufferThePanRecomputesInPlace) {
    Document doc = PatternDocument(900, 700, ColorModel::RGB, 8);
    InDialog(doc, 300, 200, [&] {
        Start(1);
        // Counting restarts here, so failNth(Allocation, 1) fails the first allocation the pan
        // makes and leaves it no second buffer.
        host->faults().clear();
        host->faults().failNth(FaultKind::Allocation, 1);
        proxySlide(33, -21, enhancePixelUint8);
        EXPECT_NE(pData.modBuffer, nullptr);
        ExpectCurrentView(doc, 3);
    });
}

}  // namespace
