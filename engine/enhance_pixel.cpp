// The per-pixel path: the float core on the 0 to 255 gamma scale and the
// adapters for 8-bit, 16-bit and 32-bit float channels. Nothing here
// allocates or calls the math library; all curves are table lookups.
#include "enhance_pixel.h"

#include "color_luts.h"
#include "internal_params.h"
#include "lut_interpolation.h"

namespace {

// Ratio of the tone-ratio table at tone value L (0 to 255 after the clamp,
// which also sends NaN to 0).
inline float toneRatio(float L) {
    if (!(L > 0.0f)) L = 0.0f;
    if (!(L < 255.0f)) L = 255.0f;
    const int idx = int(L);
    const float frac = L - float(idx);
    return (1.0f - frac) * sigmoidAndScaleLUT[idx] + frac * sigmoidAndScaleLUT[idx + 1];
}

inline float clipAtOne(float c) { return (c < 1.0f) ? c : 1.0f; }

// Limit of the saturation factor for one channel so that it stays within
// 0 and 255 when moved away from the pivot Y.
inline float saturationLimit(float c, float Y, float s) {
    if (c > Y) return (255.0f - c) / (c - Y);
    if (c < Y) return (0.0f - c) / (c - Y);
    return s;
}

inline float moveFromPivot(float c, float Y, float s) {
    c = (c - Y) * s + c;
    if (!(c > 0.0f)) c = 0.0f;
    if (!(c < 1.0f)) c = 1.0f;
    return c;
}

inline float scaleLinear(float c, float q) {
    c = c * q;
    if (!(c < 1.0f)) c = 1.0f;
    if (!(c > 0.0f)) c = 0.0f;
    return c;
}

inline float gamToLinFast(float v) { return interpolateGamToLin(cspacePtrLUT2, v); }
inline float linToGamFast(float v) { return interpolateLinToGam(cspacePtrLUT3, v); }

// Linear light (any float) to the core's 0 to 255 scale.
inline float floatChannelIn(float c) {
    if (!(c > 0.0f)) c = 0.0f;
    if (!(c < 1.0f)) c = 1.0f;
    c = linToGamFast(c);
    if (!(c < 255.0f)) c = 255.0f;
    return c;
}

inline float floatChannelOut(float c) {
    if (!(c < 255.0f)) c = 255.0f;
    return gamToLinFast(c);
}

}  // namespace

void enhancePixel(float& r, float& g, float& b) {
    float m = r;
    if (g > m) m = g;
    if (b > m) m = b;
    if (m == 0.0f) return;

    const float L = m * contrastLummix + ((r + g) + b) * LummixCoefB;
    const float ratio = toneRatio(L);
    r = r * ratio;
    g = g * ratio;
    b = b * ratio;

    if (satChange != 0.0f) {
        const float rc = clipAtOne(r);
        const float gc = clipAtOne(g);
        const float bc = clipAtOne(b);

        const float Y = (r * lumaR + g * lumaG) + b * lumaB;

        float s = satChange;
        if (s > 0.0f) {
            float t = saturationLimit(r, Y, s);
            if (t < s) s = t;
            t = saturationLimit(g, Y, s);
            if (t < s) s = t;
            t = saturationLimit(b, Y, s);
            if (t < s) s = t;
        }

        r = moveFromPivot(r, Y, s);
        g = moveFromPivot(g, Y, s);
        b = moveFromPivot(b, Y, s);

        float rl = gamToLinFast(r * 255.0f);
        float gl = gamToLinFast(g * 255.0f);
        float bl = gamToLinFast(b * 255.0f);
        const float Yafter = (cLumR * rl + cLumG * gl) + cLumB * bl;
        const float Ybefore = (gamToLinFast(rc * 255.0f) * cLumR +
                               gamToLinFast(gc * 255.0f) * cLumG) +
                              gamToLinFast(bc * 255.0f) * cLumB;

        if (Yafter != 0.0f) {
            const float q = (Ybefore * oneMinusLCM) / Yafter + lumCompMix;
            rl = scaleLinear(rl, q);
            gl = scaleLinear(gl, q);
            bl = scaleLinear(bl, q);
            r = linToGamFast(rl) * convert255to1range;
            g = linToGamFast(gl) * convert255to1range;
            b = linToGamFast(bl) * convert255to1range;
        }
    }

    r = r * 255.0f;
    g = g * 255.0f;
    b = b * 255.0f;
}

uint8_t toUint8(float v) {
    if (!(v >= 0.0f)) return 0;  // below 0, or not a number
    if (v > 255.0f) v = 255.0f;
    return uint8_t(v + 0.5f);
}

uint16_t toUint16(float v) {
    if (!(v >= 0.0f)) return 0;
    if (v > 255.0f) v = 255.0f;
    return uint16_t(v * floatToUint16Scale + 0.5f);
}

void enhancePixelUint8(unsigned char& r, unsigned char& g, unsigned char& b) {
    float fr = float(r), fg = float(g), fb = float(b);
    enhancePixel(fr, fg, fb);
    r = toUint8(fr);
    g = toUint8(fg);
    b = toUint8(fb);
}

void enhancePixelUint16(unsigned short& r, unsigned short& g, unsigned short& b) {
    float fr = float(r) * uint16Scale;
    float fg = float(g) * uint16Scale;
    float fb = float(b) * uint16Scale;
    enhancePixel(fr, fg, fb);
    r = toUint16(fr);
    g = toUint16(fg);
    b = toUint16(fb);
}

void enhancePixelFloat(float& r, float& g, float& b) {
    float fr = floatChannelIn(r);
    float fg = floatChannelIn(g);
    float fb = floatChannelIn(b);
    enhancePixel(fr, fg, fb);
    r = floatChannelOut(fr);
    g = floatChannelOut(fg);
    b = floatChannelOut(fb);
}
