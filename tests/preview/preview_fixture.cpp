/*
 * Provides the dialog harness and the reference model that the preview tests check against.
 * InDialog runs a test body inside the host's dialog hook after resetting the global pData and
 * display flags, then tears the preview down; from its second call on it replaces the host first.
 * ReducedSample and ShownByte turn document samples into the byte the preview should hold.
 * ExpectedUnadjusted maps each preview pixel to a document block for the current zoom level,
 * offsets and allotted area, and ExpectedAdjusted runs the pixel function over those planes.
 * BufferBytes and FramePlanes read the preview's buffers and the host's frame in the same planar
 * layout, so the results compare directly.
 */
#include "preview_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/color_luts.h"
#include "engine/enhance_pixel.h"
#include "engine/internal_params.h"
#include "fake_dialog.h"
#include "hostutil/property_suite_holder.h"
#include "plugin/image_modes.h"
#include "plugin/plugin_globals.h"
#include "plugin/rect_access.h"
#include "preview/proxy_buffers.h"
#include "preview/proxy_display.h"

// VRect is braced {top, left, bottom, right}, so the area starts at (top, left) and spans width by
// height.
VRect AreaOf(int32_t width, int32_t height, int32_t top, int32_t left) {
    return VRect{top, left, top + height, left + width};
}

void PreviewTest::InDialog(qhost::Document& doc, int32_t allotedWidth, int32_t allotedHeight,
                           const std::function<void()>& body) {
    // From the second call on, the previous host's unload accounting is checked and a new host is
    // built with the same settings, so settings changed on the old host before the call carry
    // over.
    if (dialogsRun_++ > 0) {
        const qhost::HostSettings settings = host->settings();
        ExpectCleanUnload();
        host = std::make_unique<qhost::FilterHost>(&PluginMain, settings);
        unloadChecked = false;
    }
    bool ran = false;
    TheFakeDialog().answerOK = false;
    TheFakeDialog().whileOpen = [&] {
        // Whatever an earlier test left behind belonged to another host.
        pData = proxyData{};
        pData.allotedWidth = allotedWidth;
        pData.allotedHeight = allotedHeight;
        showOriginalMode = false;
        allowProxyUpdate = true;
        // An ASSERT here returns only from this lambda, skipping body and teardown; ran then stays
        // false, so the check after Run reports it as well.
        ASSERT_EQ(createColorspaceLUTs(), noErr);
        body();
        unSetupProxy();
        ReleaseSuiteHolders();
        ran = true;
    };
    host->Run(doc);
    // The hook captures locals of this call, so it is cleared before they go out of scope.
    TheFakeDialog().whileOpen = nullptr;
    EXPECT_TRUE(ran) << "the dialog did not open";
}

// Samples are interleaved, so (x * planes + plane) * bps locates one; the block starts at y*n and
// x*n and is cut at the bottom and right edges, e.g. width 641 at n = 3 leaves the last block
// column, x = 213, with only pixels 639 and 640.
double ReducedSample(const qhost::Document& doc, int plane, int64_t y, int64_t x, int32_t n) {
    const int64_t y1 = std::min<int64_t>(y * n + n, doc.height());
    const int64_t x1 = std::min<int64_t>(x * n + n, doc.width());
    const size_t bps = size_t(doc.bytesPerSample());
    double sum = 0;
    int64_t count = 0;
    for (int64_t iy = y * n; iy < y1; ++iy)
        for (int64_t ix = x * n; ix < x1; ++ix, ++count) {
            const uint8_t* p = doc.image.row(int32_t(iy)) + (size_t(ix) * size_t(doc.planes()) + size_t(plane)) * bps;
            if (bps == 1) {
                sum += *p;
            } else if (bps == 2) {
                uint16_t v;
                std::memcpy(&v, p, 2);
                sum += v;
            } else {
                float v;
                std::memcpy(&v, p, 4);
                sum += v;
            }
        }
    if (bps == 4) return double(float(sum / double(count)));
    // Integers round half up: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3; floats are rounded
    // through float.
    return double((int64_t(sum) + count / 2) / count);
}

uint8_t ShownByte(const qhost::Document& doc, double sample) {
    if (doc.depth() == 8) return uint8_t(sample);
    // A 16-bit sample maps by * 10 / 1285, capped at 255: 32768 gives 255, 32767 gives 254, 129
    // gives 1.
    if (doc.depth() == 16) return uint8_t(std::min<int64_t>(int64_t(sample) * 10 / 1285, 255));
    float f = float(sample);
    // Written as !(f <= 1) so that NaN also becomes 1; the clamped value is gamma-encoded through
    // linToGamLUT and truncated to a byte.
    if (!(f <= 1.0f)) f = 1.0f;
    if (f < 0.0f) f = 0.0f;
    return uint8_t(int(255.0f * (linToGamLUT(f) * convert255to1range)));
}

std::vector<uint8_t> ExpectedUnadjusted(const qhost::Document& doc) {
    const VRect f = GetFilterRect();
    const int64_t aw = pData.allotedWidth, ah = pData.allotedHeight;
    const int32_t n = pData.zoomLevel;
    const int colourPlanes = CSPlanesFromMode(doc.mode, 0);
    int64_t w, h, top, left, inW, inH;
    int32_t rate;
    if (n == 0) {
        const int64_t fw = f.right - f.left, fh = f.bottom - f.top;
        // Fit mode: a filter rectangle smaller than the area in both directions is shown 1:1;
        // otherwise the side with the larger aspect fills the area, e.g. 1000 x 800 in 400 x 300
        // has 0.8 > 0.75, so h = 300 and w = 1000 * 300 / 800 = 375.
        if (fh < ah && fw < aw) {
            w = fw;
            h = fh;
        } else if (double(fh) / double(fw) > double(ah) / double(aw)) {
            h = ah;
            w = int64_t(double(fw) * (double(ah) / double(fh)));
        } else {
            w = aw;
            h = int64_t(double(fh) * (double(aw) / double(fw)));
        }
        top = f.top;
        left = f.left;
        inW = fw;
        inH = fh;
        rate = 1;
    } else {
        // At level n the filter rectangle is scaled down by n; the view is at most the area,
        // centred and then moved by the offsets, which must keep it inside the scaled image.
        const VRect s{f.top / n, f.left / n, f.bottom / n, f.right / n};
        const int64_t sw = s.right - s.left, sh = s.bottom - s.top;
        w = std::min(sw, aw);
        h = std::min(sh, ah);
        top = s.top + (sh - h) / 2 + pData.offsetV;
        left = s.left + (sw - w) / 2 + pData.offsetH;
        EXPECT_GE(top, s.top);
        EXPECT_GE(left, s.left);
        EXPECT_LE(top + h, s.bottom);
        EXPECT_LE(left + w, s.right);
        inW = w;
        inH = h;
        rate = n;
    }
    EXPECT_EQ(pData.proxyWidth, w);
    EXPECT_EQ(pData.proxyHeight, h);
    EXPECT_EQ(pData.planeSize, w * h);
    // Planar layout: plane p starts at p * w * h.
    std::vector<uint8_t> out(size_t(w * h) * size_t(colourPlanes));
    // With -1 the first and last preview pixels land on the first and last input pixels, e.g. 375
    // across 1000 maps x = 374 to 374 * 999 / 374 = 999; when any side is 1 it stays 0, so h + adj
    // is never 0.
    const int adj = (inH > 1 && inW > 1 && h > 1 && w > 1) ? -1 : 0;
    for (int p = 0; p < colourPlanes; ++p)
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) {
                const int64_t sy = int64_t(double(y) * (double(inH + adj) / double(h + adj)) + 0.5);
                const int64_t sx = int64_t(double(x) * (double(inW + adj) / double(w + adj)) + 0.5);
                out[size_t(p) * size_t(w * h) + size_t(y * w + x)] =
                    ShownByte(doc, ReducedSample(doc, p, top + sy, left + sx, rate));
            }
    return out;
}

std::vector<uint8_t> ExpectedAdjusted(const std::vector<uint8_t>& unadjusted, int colourPlanes,
                                      size_t planeSize, const ParameterValues& values) {
    // The values are swapped in only for calcInternalFilterParams; gParams gets its own values
    // back, while the engine stays prepared for values after the return.
    const ParameterValues saved = gParams->values;
    gParams->values = values;
    calcInternalFilterParams();
    gParams->values = saved;
    std::vector<uint8_t> out = unadjusted;
    for (size_t i = 0; i < planeSize; ++i) {
        if (colourPlanes == 1) {
            // A grey pixel goes in as all three channels, and only the first result is kept.
            unsigned char v = out[i], g = v, b = v;
            enhancePixelUint8(v, g, b);
            out[i] = v;
        } else {
            enhancePixelUint8(out[i], out[planeSize + i], out[2 * planeSize + i]);
        }
    }
    return out;
}

std::vector<uint8_t> BufferBytes(const unsigned char* buffer, int colourPlanes) {
    if (buffer == nullptr) return {};
    // The length comes from pData.planeSize, so the buffer must belong to the current preview.
    return std::vector<uint8_t>(buffer, buffer + size_t(colourPlanes) * size_t(pData.planeSize));
}

std::vector<uint8_t> FramePlanes(const qhost::ImageBuffer& frame, int32_t row, int32_t col,
                                 int32_t rows, int32_t cols, int colourPlanes) {
    std::vector<uint8_t> out(size_t(rows) * size_t(cols) * size_t(colourPlanes));
    // A rectangle outside the frame records a failure and returns zeros of the expected size, so
    // the caller's comparison still runs without reading past the frame.
    if (row < 0 || col < 0 || row + rows > frame.height || col + cols > frame.width) {
        ADD_FAILURE() << "the frame (" << frame.width << " x " << frame.height
                      << ") does not cover the preview";
        return out;
    }
    for (int p = 0; p < colourPlanes; ++p)
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < cols; ++x)
                out[size_t(p) * size_t(rows) * size_t(cols) + size_t(y) * size_t(cols) + size_t(x)] =
                    frame.row(row + y)[size_t(col + x) * 3 + size_t(p)];
    return out;
}
