// Clamping the eight parameters and deriving the engine's coefficients.
#include "internal_params.h"

#include <cmath>

#include "../plugin/image_modes.h"
#include "../plugin/parameter_record.h"
#include "../plugin/plugin_globals.h"
#include "color_luts.h"

double brightChange = 0.0;
float contrastLummix = 0.0f;
float LummixCoefB = 0.0f;
float satChange = 0.0f;
float oneMinusLCM = 0.0f;
float lumCompMix = 0.0f;
float lumaR = 0.2126f, lumaG = 0.7152f, lumaB = 0.0722f;
float cLumR = 0.2126f, cLumG = 0.7152f, cLumB = 0.0722f;

// The upper bound comes first. After clamping, any value within 1e-6 of zero becomes exactly 0.
void clamp(double& x, double hi, double lo) {
    if (x > hi) x = hi;
    if (lo > x) x = lo;
    if (std::fabs(x) < smallestParameterAllowed) x = 0.0;
}

// Symmetric range from -limit to limit; for example, a contrast of 1500 becomes 1000.
void clamp(double& x, double limit) {
    clamp(x, limit, -limit);
    if (std::fabs(x) < smallestParameterAllowed) x = 0.0;
}

// Sign-symmetric power: TSpow(-8, 1/3) gives -2, where std::pow alone would give NaN.
double TSpow(double base, double e) {
    if (base >= 0.0) return std::pow(base, e);
    return -std::pow(-base, e);
}

double TSpowf(double base, double e) { return TSpow(base, e); }

// v = 2 - brightness runs from 0 to 22 over the clamped range. Both branches give 1 at v = 1.
// Brightness 0 gives v = 2, so the result is 1 * 9 + 1 = 10.
double calcBrightChange(double brightness) {
    const double v = 2.0 - brightness;
    if (v < 1.0) return TSpowf(v, 1.5);
    return (v - 1.0) * (v - 1.0) * 9.0 + 1.0;
}

// pow(ratio, 1.5) / ratio is ratio^0.5: contrast 30 gives 30 and 120 gives 240. Contrast 0 makes 0
// / 0, and the NaN this produces is mapped to 0.
double calcContrastSlope(double contrast) {
    const double ratio = std::fabs(contrast / Contrast1GammaPoint);
    const double k = contrast * std::pow(ratio, 1.5) / ratio;
    return std::isnan(k) ? 0.0 : k;
}

void calcInternalFilterParams() {
    ParameterValues& p = gParams->values;

    // A value that is not a number (a script, the registry or a settings
    // file can carry one) takes its default, in the record too.
    for (int i = 0; i < kParameterCount; ++i)
        if (std::isnan(p.at(i))) p.at(i) = DefaultGUI.at(i);

    // The sign is dropped first, so contrast effectively ranges from 0 to 1000.
    p.at(kContrast) = std::fabs(p.at(kContrast));
    clamp(p.at(kBrightness), 2.0, -20.0);
    clamp(p.at(kContrast), 1000.0);
    clamp(p.at(kBrightAdjust), 100.0, 0.0);
    clamp(p.at(kSaturation), 1000.0);
    clamp(p.at(kLuminanceComp), 100.0, 0.0);
    // The floor of 0.01 keeps the sum below positive for the division.
    clamp(p.at(kRLumaCoef), 100.0, 0.01);
    clamp(p.at(kGLumaCoef), 100.0, 0.01);
    clamp(p.at(kBLumaCoef), 100.0, 0.01);

    brightChange = calcBrightChange(p.at(kBrightness));
    buildToneRatioTable(calcContrastSlope(p.at(kContrast)), brightChange);

    contrastLummix = float(p.at(kBrightAdjust));
    LummixCoefB = float((1.0 - double(contrastLummix)) / 3.0);

    satChange = float(p.at(kSaturation) + GUISatOffset);
    // When the mode reports a single plane, saturation is forced to the neutral value.
    if (CSPlanesFromMode(gFilterRecord->imageMode, 0) == 1)
        satChange = float(internalSatNeutralValue);

    oneMinusLCM = float(p.at(kLuminanceComp));
    lumCompMix = 1.0f - oneMinusLCM;

    const float r = float(p.at(kRLumaCoef));
    const float g = float(p.at(kGLumaCoef));
    const float b = float(p.at(kBLumaCoef));
    // The weights are normalised to sum to one; for example, 1, 1 and 2 give 0.25, 0.25 and 0.5.
    const float sum = (r + g) + b;
    lumaR = cLumR = r / sum;
    lumaG = cLumG = g / sum;
    lumaB = cLumB = b / sum;
}
