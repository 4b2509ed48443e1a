// After any sequence of zooms, pans, parameter changes and "Show Original"
// toggles, the adjusted copy equals a fresh computation of the current
// view and the host's frame shows the buffer that should be shown.
#include <gtest/gtest.h>

#include <random>

#include "engine/enhance_pixel.h"
#include "plugin/plugin_globals.h"
#include "preview/proxy_buffers.h"
#include "preview/proxy_display.h"
#include "preview/proxy_geometry.h"
#include "preview/proxy_pan.h"
#include "preview/proxy_zoom.h"
#include "preview_fixture.h"

namespace {

using qhost::ColorModel;
using qhost::Document;

// A braced list evaluates its elements left to right, so a seed always yields the same eight
// values in the same order.
ParameterValues RandomValues(std::mt19937& rng) {
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    return ParameterValues{{uniform(0.4, 1.8), uniform(-15.0, 25.0), uniform(0.0, 1.0), uniform(0.0, 2.2),
                            uniform(0.0, 1.0), uniform(0.05, 1.0), uniform(0.05, 1.0), uniform(0.05, 1.0)}};
}

// One document (model, depth, size) previewed in one allotted area, driven by its own seed.
struct SequenceCase {
    ColorModel model;
    int depth;
    int32_t width, height, allotedWidth, allotedHeight;
    unsigned seed;
};

class PreviewSequence : public PreviewTest, public testing::WithParamInterface<SequenceCase> {
protected:
    // What a look at the screen must show after a refresh.
    void CheckView(const Document& doc, const VRect& area, int planes, const std::string& step) {
        SCOPED_TRACE(step);
        const std::vector<uint8_t> unadjusted = ExpectedUnadjusted(doc);
        // An ASSERT returns from CheckView only; the loop in the test stops on HasFatalFailure.
        ASSERT_EQ(BufferBytes(pData.origBuffer, planes), unadjusted);
        // While the original is shown, only the unadjusted copy is compared.
        if (!showOriginalMode) {
            ASSERT_EQ(BufferBytes(pData.modBuffer, planes),
                      ExpectedAdjusted(unadjusted, planes, size_t(pData.planeSize), gParams->values));
        }
        // The preview is never larger than the area: it is centred whole.
        const int32_t row = area.top + (area.bottom - area.top - pData.proxyHeight) / 2;
        // E.g. if the filter rectangle is the whole 900 x 640 image, fit mode in 240 x 170 gives
        // 239 x 170, so the preview sits at row 20 and col 30 + (240 - 239) / 2 = 30.
        const int32_t col = area.left + (area.right - area.left - pData.proxyWidth) / 2;
        const qhost::ImageBuffer* frame = host->display().frame(host->platformContext());
        ASSERT_NE(frame, nullptr);
        // The frame must show whichever copy the toggle selects.
        ASSERT_EQ(FramePlanes(*frame, row, col, pData.proxyHeight, pData.proxyWidth, planes),
                  BufferBytes(showOriginalMode ? pData.origBuffer : pData.modBuffer, planes));
    }
};

TEST_P(PreviewSequence, TheBuffersAndTheFrameAlwaysShowTheCurrentView) {
    const SequenceCase& c = GetParam();
    Document doc = PatternDocument(c.width, c.height, c.model, c.depth);
    const int planes = c.model == ColorModel::Grey ? 1 : 3;
    const VRect area = AreaOf(c.allotedWidth, c.allotedHeight);
    std::mt19937 rng(c.seed);
    InDialog(doc, c.allotedWidth, c.allotedHeight, [&] {
        gParams->values = RandomValues(rng);
        // The starting level is drawn from 0 to 3, fit mode included.
        pData.zoomLevel = std::uniform_int_distribution<int32_t>(0, 3)(rng);
        SetupProxy();
        UpdateProxyItem(area, host->platformContext());
        CheckView(doc, area, planes, "set-up");
        VPoint pointer{50, 50};
        for (int step = 0; step < 60 && !HasFatalFailure(); ++step) {
            std::string what;
            // Cases 2 and 3 both drag, so a third of the steps are drags.
            switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
                case 0: {
                    const int32_t delta = std::uniform_int_distribution<int32_t>(-2, 2)(rng);
                    what = "relative zoom " + std::to_string(delta);
                    changeRelativeZoomLevel(area, delta);
                    UpdateProxyItem(area, host->platformContext());
                    break;
                }
                case 1: {
                    // The range includes -1 and findFitModeWrap() + 1, just outside 0 to
                    // findFitModeWrap(), so requests past either end are tried too.
                    const int32_t level = std::uniform_int_distribution<int32_t>(-1, findFitModeWrap() + 1)(rng);
                    what = "zoom to " + std::to_string(level);
                    changeZoomLevel(level, std::uniform_int_distribution<int>(0, 1)(rng) == 1);
                    UpdateProxyItem(area, host->platformContext());
                    break;
                }
                case 2:
                case 3: {
                    // A drag; the macOS build recomputes after it, the
                    // Windows build draws the pan's result as it is.
                    const int32_t reach = std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? 2000 : 40;
                    std::uniform_int_distribution<int32_t> move(-reach, reach);
                    // VPoint is braced {v, h}; processProxyDrag updates pointer, so each drag
                    // starts where the last one ended.
                    const VPoint to{pointer.v + move(rng), pointer.h + move(rng)};
                    what = "drag to " + std::to_string(to.h) + ", " + std::to_string(to.v) + " at level " +
                           std::to_string(pData.zoomLevel);
                    processProxyDrag(to, pointer, enhancePixelUint8);
                    // The third argument is drawn at random, so both platforms' handling after a
                    // drag is covered.
                    UpdateProxyItem(area, host->platformContext(), std::uniform_int_distribution<int>(0, 1)(rng) == 1);
                    break;
                }
                case 4:
                    what = "parameters";
                    gParams->values = RandomValues(rng);
                    UpdateProxyItem(area, host->platformContext());
                    break;
                case 5:
                    showOriginalMode = !showOriginalMode;
                    what = showOriginalMode ? "show original" : "show adjusted";
                    // The third argument is true only when switching back to the adjusted copy.
                    UpdateProxyItem(area, host->platformContext(), !showOriginalMode);
                    break;
            }
            CheckView(doc, area, planes, "step " + std::to_string(step) + ": " + what);
        }
    });
}

// The last case is smaller than its area in both directions, so fit mode shows it 1:1; the second
// is taller than it is wide.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PreviewSequence,
    testing::Values(SequenceCase{ColorModel::RGB, 8, 900, 640, 240, 170, 1},
                    SequenceCase{ColorModel::RGB, 8, 333, 1201, 150, 260, 2},
                    SequenceCase{ColorModel::Grey, 16, 1000, 700, 210, 160, 3},
                    SequenceCase{ColorModel::RGB, 16, 700, 520, 300, 200, 4},
                    SequenceCase{ColorModel::RGB, 32, 800, 600, 190, 180, 5},
                    SequenceCase{ColorModel::Grey, 32, 640, 480, 260, 170, 6},
                    SequenceCase{ColorModel::RGB, 8, 150, 120, 200, 160, 7}),
    [](const testing::TestParamInfo<SequenceCase>& info) {
        // Test names may hold only letters, digits and underscores, so the name is built from the
        // model, the depth and the two sizes, which differ across the cases.
        const SequenceCase& c = info.param;
        return std::string(c.model == ColorModel::Grey ? "Grey" : "RGB") + std::to_string(c.depth) + "_" +
               std::to_string(c.width) + "x" + std::to_string(c.height) + "_in_" +
               std::to_string(c.allotedWidth) + "x" + std::to_string(c.allotedHeight);
    });

}  // namespace
