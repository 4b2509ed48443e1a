// Fetching and reducing the unadjusted copy at every depth, computing the
// adjusted copy, and the adjusted preview against the filter's own result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/enhance_pixel.h"
#include "engine/internal_params.h"
#include "engine_reference.h"
#include "plugin/enhance_workers.h"
#include "plugin/host_result_codes.h"
#include "plugin/plugin_globals.h"
#include "plugin/rect_access.h"
#include "preview/proxy_buffers.h"
#include "preview/proxy_display.h"
#include "preview/proxy_geometry.h"
#include "preview/proxy_pan.h"
#include "preview/proxy_render.h"
#include "preview/proxy_zoom.h"
#include "preview_fixture.h"

namespace {

using qhost::ColorModel;
using qhost::Document;
using qhost::FaultKind;

// A grade that changes every pixel, with saturation and compensation.
const ParameterValues kGrade = {{1.2, 8.0, 0.6, 1.4, 0.5, 0.2126, 0.7152, 0.0722}};

// Samples are interleaved, so T must have the byte size of the document's depth.
template <class T>
void SetSample(Document& doc, int32_t y, int32_t x, int plane, T v) {
    std::memcpy(doc.image.row(y) + (size_t(x) * size_t(doc.planes()) + size_t(plane)) * sizeof(T), &v,
                sizeof(T));
}

// Any model with more than one colour channel counts as 3 planes; only RGB and grey documents
// reach it here.
int ColourPlanes(const Document& doc) { return doc.image.colorChannels == 1 ? 1 : 3; }

// The document reduced as the host reduces it at level n.
Document ReducedDocument(const Document& doc, int32_t n) {
    // Sizes round up, e.g. 420 x 330 gives 210 x 165 at level 2 and 140 x 110 at level 3, so a cut
    // edge block still gets its own pixel.
    Document out = doc;
    out.selection.reset();
    out.image = qhost::MakeImageBuffer((doc.width() + n - 1) / n, (doc.height() + n - 1) / n, doc.depth(),
                                       doc.image.model, doc.image.alphaChannels);
    for (int32_t y = 0; y < out.height(); ++y)
        for (int32_t x = 0; x < out.width(); ++x)
            for (int p = 0; p < doc.planes(); ++p) {
                // ReducedSample has already rounded integer samples, so the casts only narrow.
                const double v = ReducedSample(doc, p, y, x, n);
                if (doc.depth() == 8) SetSample(out, y, x, p, uint8_t(v));
                if (doc.depth() == 16) SetSample(out, y, x, p, uint16_t(v));
                if (doc.depth() == 32) SetSample(out, y, x, p, float(v));
            }
    return out;
}

double SampleAt(const Document& doc, int32_t y, int32_t x, int plane) {
    return ReducedSample(doc, plane, y, x, 1);
}

class PreviewSampling : public PreviewTest {};

TEST_F(PreviewSampling, LevelOneOfAnEightBitImageIsAStraightCopy) {
    // A padding of 3 bytes makes each row's byte count odd; the view is 200 x 150 because both
    // image sides exceed the area.
    host->settings().rowPadding = 3;  // rows of an odd byte count
    Document doc = PatternDocument(600, 500, ColorModel::RGB, 8);
    InDialog(doc, 200, 150, [&] {
        pData.zoomLevel = 1;
        // offsetH 37 moves the view off centre, so the copy is checked away from the middle.
        pData.offsetH = 37;
        SetupProxy();
        const VRect in = GetInRect();
        ASSERT_EQ(in.right - in.left, 200);
        ASSERT_EQ(in.bottom - in.top, 150);
        for (int p = 0; p < 3; ++p)
            for (int32_t y = 0; y < 150; y += 7)
                for (int32_t x = 0; x < 200; x += 3)
                    ASSERT_EQ(pData.origBuffer[p * pData.planeSize + y * 200 + x],
                              SampleAt(doc, in.top + y, in.left + x, p));
        EXPECT_EQ(BufferBytes(pData.origBuffer, 3), ExpectedUnadjusted(doc));
    });
}

TEST_F(PreviewSampling, SixteenAndThirtyTwoBitSamplesBecomeBytes) {
    // Traced through ShownByte: 32768 * 10 / 1285 gives 255, 32767 gives 254, 128 gives 0 and 129
    // gives 1.
    const uint16_t deep[] = {32768, 32767, 128, 129, 0, 16384};
    const uint8_t deepShown[] = {255, 254, 0, 1, 0, 127};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1.5 clamps to 1 and -0.25 to 0; NaN fails f <= 1 and shows as 255.
    const float floats[] = {1.5f, 1.0f, -0.25f, nan, 0.0f, 0.2f};
    const uint8_t floatShown[] = {255, 255, 0, 255, 0, 123};  // 0.2 is 123.55 gamma-encoded
    for (int depth : {16, 32}) {
        // InDialog copies the current host's settings into the next one, so this padding holds for
        // both depths.
        host->settings().rowPadding = 1;
        Document doc = PatternDocument(6, 1, ColorModel::Grey, depth);
        for (int32_t x = 0; x < 6; ++x) {
            if (depth == 16) SetSample(doc, 0, x, 0, deep[x]);
            if (depth == 32) SetSample(doc, 0, x, 0, floats[x]);
        }
        InDialog(doc, 100, 100, [&] {
            SetupProxy();  // fit mode, one image pixel per preview pixel
            ASSERT_EQ(pData.proxyWidth, 6);
            for (int32_t x = 0; x < 6; ++x)
                EXPECT_EQ(pData.origBuffer[x], depth == 16 ? deepShown[x] : floatShown[x])
                    << "depth " << depth << " sample " << x;
        });
    }
}

TEST_F(PreviewSampling, FitModeAlignsTheCorners) {
    Document doc = PatternDocument(1000, 800, ColorModel::RGB, 8);
    InDialog(doc, 400, 300, [&] {
        SetupProxy();
        // 1000 x 800 in 400 x 300: 0.8 > 0.75, so the height is 300 and the width 375.
        ASSERT_EQ(pData.proxyWidth, 375);
        ASSERT_EQ(pData.proxyHeight, 300);
        // The four corners of each plane must be the image's corners, which the -1 in the fit
        // mapping gives.
        for (int p = 0; p < 3; ++p) {
            const unsigned char* plane = pData.origBuffer + p * pData.planeSize;
            EXPECT_EQ(plane[0], SampleAt(doc, 0, 0, p));
            EXPECT_EQ(plane[299 * 375 + 374], SampleAt(doc, 799, 999, p));
            EXPECT_EQ(plane[374], SampleAt(doc, 0, 999, p));
            EXPECT_EQ(plane[299 * 375], SampleAt(doc, 799, 0, p));
        }
        EXPECT_EQ(BufferBytes(pData.origBuffer, 3), ExpectedUnadjusted(doc));
    });
}

TEST_F(PreviewSampling, ReducedLevelsAtEveryDepth) {
    struct Case {
        ColorModel model;
        int depth;
        int alpha;
        int32_t level;
    } cases[] = {
        {ColorModel::RGB, 8, 0, 3}, {ColorModel::RGB, 16, 1, 2}, {ColorModel::RGB, 32, 0, 4},
        {ColorModel::Grey, 16, 0, 3}, {ColorModel::Grey, 32, 1, 2}, {ColorModel::Lab, 16, 0, 2},
        {ColorModel::CMYK, 16, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << qhost::ColorModelName(c.model) << " " << c.depth << " level "
                                        << c.level);
        host->settings().rowPadding = 5;
        Document doc = PatternDocument(641, 433, c.model, c.depth, c.alpha);
        // CMYK has four colour planes here, unlike ColourPlanes.
        const int planes = c.model == ColorModel::CMYK ? 4 : c.model == ColorModel::Grey ? 1 : 3;
        InDialog(doc, 150, 100, [&] {
            pData.zoomLevel = c.level;
            // 1000 is past any reachable offset, so the view is pushed to the right edge; 641 is
            // not a multiple of 2, 3 or 4, so the last block column is cut.
            pData.offsetH = 1000;  // at the right edge, where the blocks are cut
            pData.offsetV = -13;
            SetupProxy();
            // The host must be asked for a reduction of level * 0x10000.
            EXPECT_EQ(host->record().inputRate, c.level * 0x10000);
            EXPECT_EQ(BufferBytes(pData.origBuffer, planes), ExpectedUnadjusted(doc));
        });
    }
}

// One plane is fetched and adjusted; the pixel function gets the grey
// value as all three channels and only the first result is kept.
bool gChannelsDiffered = false;
// Records whether the three inputs ever differ; g and b get values unrelated to the input, which
// must never reach the buffer.
void InvertFirstChannel(unsigned char& r, unsigned char& g, unsigned char& b) {
    if (r != g || g != b) gChannelsDiffered = true;
    r = static_cast<unsigned char>(255 - r);
    g = 1;
    b = 2;
}
int gPrepared = 0;
// Counts calls to the preparation function passed to updateModifiedProxyBuffer.
void CountPreparation() { ++gPrepared; }

TEST_F(PreviewSampling, GreyscaleFetchesAndAdjustsOnePlane) {
    Document doc = PatternDocument(300, 200, ColorModel::Grey, 8);
    InDialog(doc, 400, 300, [&] {
        const int before = host->faults().count(FaultKind::AdvanceState);
        SetupProxy();
        // A grey preview costs one fetch.
        EXPECT_EQ(host->faults().count(FaultKind::AdvanceState) - before, 1);
        gChannelsDiffered = false;
        gPrepared = 0;
        updateModifiedProxyBuffer(InvertFirstChannel, CountPreparation);
        // The preparation runs once per update, not once per pixel or plane.
        EXPECT_EQ(gPrepared, 1);
        EXPECT_FALSE(gChannelsDiffered);
        for (int32_t i = 0; i < pData.planeSize; i += 97)
            ASSERT_EQ(pData.modBuffer[i], 255 - pData.origBuffer[i]);
    });
}

// At neutral settings both copies are equal, whatever the depth: the
// adjusted copy of a float image is gamma-encoded like the unadjusted one.
TEST_F(PreviewSampling, NeutralSettingsLeaveTheAdjustedCopyEqualAtEveryDepth) {
    for (ColorModel model : {ColorModel::RGB, ColorModel::Grey})
        for (int depth : {8, 16, 32})
            for (int32_t level : {0, 2}) {
                SCOPED_TRACE(testing::Message() << qhost::ColorModelName(model) << " " << depth
                                                << " level " << level);
                Document doc = PatternDocument(500, 400, model, depth);
                const int planes = model == ColorModel::Grey ? 1 : 3;
                InDialog(doc, 200, 150, [&] {
                    // With DefaultGUI the adjusted copy must match the unadjusted one byte for
                    // byte, at levels 0 and 2 and at every depth.
                    gParams->values = DefaultGUI;
                    pData.zoomLevel = level;
                    SetupProxy();
                    updateModifiedProxyBuffer(enhancePixelUint8, calcInternalFilterParams);
                    EXPECT_EQ(BufferBytes(pData.modBuffer, planes), BufferBytes(pData.origBuffer, planes));
                });
            }
}

// While the dialog is open the workers share each recompute, with the
// very bits of a recompute on one thread, pans included; none outlives
// the dialog.
TEST_F(PreviewSampling, RecomputesAreSharedWithTheWorkersWhileTheDialogIsOpen) {
    Document doc = PatternDocument(900, 700, ColorModel::RGB, 8);
    InDialog(doc, 640, 480, [&] {
        // Opening the dialog starts the default number of workers.
        EXPECT_EQ(enhanceWorkerThreads(), defaultEnhanceThreads());
        gParams->values = kGrade;
        pData.zoomLevel = 1;
        SetupProxy();
        const size_t bytes = size_t(pData.planeSize) * 3;
        std::vector<unsigned char> shared[2], alone[2];
        // The same two recomputes run with three threads and then with one, and their bytes must
        // agree.
        for (int threads : {3, 1}) {
            startEnhanceWorkers(threads);
            auto& out = threads == 1 ? alone : shared;
            updateModifiedProxyBuffer(enhancePixelUint8, calcInternalFilterParams);
            out[0].assign(pData.modBuffer, pData.modBuffer + bytes);
            // Only the strip uncovered by a pan is recomputed: a part of
            // each row.
            bufferToBufferEnhance(pData.origBuffer, pData.modBuffer, 37, 0, enhancePixelUint8);
            out[1].assign(pData.modBuffer, pData.modBuffer + bytes);
        }
        EXPECT_TRUE(shared[0] == alone[0]);
        EXPECT_TRUE(shared[1] == alone[1]);
        // Workers are started again just before closing, so the check after InDialog shows that
        // closing stops them.
        startEnhanceWorkers(2);
    });
    EXPECT_EQ(enhanceWorkerThreads(), 1) << "no worker outlives the dialog";
}

// The adjusted preview is the filter's own result at the preview's scale:
// for 8-bit images exactly; for deeper images the filter works on finer
// samples, so the bytes agree within the 8-bit rounding.
TEST_F(PreviewSampling, TheAdjustedPreviewIsTheFiltersResult) {
    struct Case {
        ColorModel model;
        int depth;
        int32_t level;
        int tolerance;
    } cases[] = {
        {ColorModel::RGB, 8, 1, 0},  {ColorModel::RGB, 8, 2, 0},  {ColorModel::Grey, 8, 3, 0},
        {ColorModel::RGB, 16, 2, 2}, {ColorModel::RGB, 32, 1, 2}, {ColorModel::Grey, 32, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << qhost::ColorModelName(c.model) << " " << c.depth << " level "
                                        << c.level);
        Document doc = PatternDocument(420, 330, c.model, c.depth);
        const int planes = ColourPlanes(doc);
        // The reference is the engine applied to the document reduced as the host reduces it, then
        // turned into bytes the way the preview shows them.
        Document filtered = ReducedDocument(doc, c.level);
        ApplyEngineDirectly(filtered, kGrade, host->buffers());
        // The worst difference over every plane and pixel is checked after the dialog closes.
        int worst = 0;
        InDialog(doc, 160, 120, [&] {
            gParams->values = kGrade;
            pData.zoomLevel = c.level;
            pData.offsetH = 21;
            pData.offsetV = -9;
            SetupProxy();
            updateModifiedProxyBuffer(enhancePixelUint8, calcInternalFilterParams);
            // GetInRect gives the view in the reduced image's coordinates, which index filtered
            // directly.
            const VRect window = GetInRect();
            const int32_t width = pData.proxyWidth, height = pData.proxyHeight;
            ASSERT_EQ(window.right - window.left, width);
            for (int p = 0; p < planes; ++p)
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x) {
                        const int want =
                            ShownByte(filtered, SampleAt(filtered, window.top + y, window.left + x, p));
                        const int got = pData.modBuffer[p * pData.planeSize + y * width + x];
                        worst = std::max(worst, std::abs(want - got));
                    }
        });
        // 8-bit cases must match exactly; deeper ones may differ by up to 2.
        EXPECT_LE(worst, c.tolerance);
    }
}

// Coordinates past 32767, at level 1 and after reduction by 2, are kept
// whole: the view at the right edge shows the image's right edge.
TEST_F(PreviewSampling, AnImageWiderThanSixteenBitsIsPreviewedWhereItIs) {
    Document doc = PatternDocument(70001, 30, ColorModel::Grey, 8);
    InDialog(doc, 300, 30, [&] {
        pData.zoomLevel = 1;
        // 40000 is past the right edge, so the view ends at 70001 and starts 300 earlier, at
        // 69701.
        pData.offsetH = 40000;
        SetupProxy();
        VRect in = GetInRect();
        EXPECT_EQ(in.right, 70001);
        EXPECT_EQ(in.left, 69701);
        EXPECT_EQ(BufferBytes(pData.origBuffer, 1), ExpectedUnadjusted(doc));
        setFocalPoint(VPoint{pData.offsetV, pData.offsetH});
        // At level 2 the filter rectangle is 70001 / 2 = 35000 wide, and the focal point set from
        // the offsets keeps the view at that edge.
        changeZoomLevel(2, false);  // 35000 wide: the focal point keeps the right edge
        in = GetInRect();
        EXPECT_EQ(in.right, 35000);
        EXPECT_EQ(BufferBytes(pData.origBuffer, 1), ExpectedUnadjusted(doc));
        // Sliding by -20000 at level 2 moves the right side from 35000 to 15000.
        proxySlide(-20000, 0, enhancePixelUint8);
        in = GetInRect();
        EXPECT_EQ(in.right, 15000);
        EXPECT_EQ(BufferBytes(pData.origBuffer, 1), ExpectedUnadjusted(doc));
    });
}

TEST_F(PreviewSampling, AHostErrorWhileFetchingStopsAtThatPlane) {
    Document doc = PatternDocument(300, 200, ColorModel::RGB, 8);
    InDialog(doc, 400, 300, [&] {
        const int before = host->faults().count(FaultKind::AdvanceState);
        // Fails the second AdvanceState call, the fetch of the second plane.
        host->faults().failNth(FaultKind::AdvanceState, before + 2);
        SetupProxy();
        EXPECT_EQ(*gResult, -108);
        EXPECT_EQ(host->faults().count(FaultKind::AdvanceState) - before, 2);  // the third plane is not asked for
        // proxyRefresh(true) must report false after the failed fetch.
        EXPECT_FALSE(proxyRefresh(true));  // the preview keeps its last picture
        *gResult = noErr;
    });
}

TEST_F(PreviewSampling, MissingBuffersAreSkippedAndNeverLeak) {
    Document doc = PatternDocument(300, 200, ColorModel::RGB, 8);
    // Both a failed allocation and a failed lock of the adjusted copy's buffer are tried, each in
    // a fresh host.
    for (FaultKind kind : {FaultKind::Allocation, FaultKind::Lock}) {
        InDialog(doc, 400, 300, [&] {
            host->faults().clear();
            host->faults().failNth(kind, 2);  // the adjusted copy's buffer
            SetupProxy();
            EXPECT_NE(pData.origBuffer, nullptr);
            EXPECT_EQ(pData.modBuffer, nullptr);
            // A missing buffer leaves its ID at 0.
            EXPECT_EQ(pData.modBufferID, 0);
            // The update must go through without the adjusted buffer and leave the unadjusted copy
            // as it was.
            updateModifiedProxyBuffer(enhancePixelUint8, calcInternalFilterParams);
            EXPECT_EQ(BufferBytes(pData.origBuffer, 3), ExpectedUnadjusted(doc));
        });
        host->faults().clear();
    }
    // Leaks or a buffer left locked would be reported at unload.
}

}  // namespace
