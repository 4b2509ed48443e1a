// The tone-ratio table: a logistic S-curve normalised through black and
// white, raised to the brightness exponent, stored as value / tone so that
// multiplying a tone value (0 to 255) by its entry gives the adjusted value
// on the 0 to 1 scale.
#include <cmath>

#include "color_luts.h"

float sigmoidAndScaleLUT[kToneTableEntries];

double dSigmoid(const double& x, const double& k, const double& a) {
    return a / (std::exp(k * 0.5 - k * x) + 1.0);
}

void buildToneRatioTable(double k, double exponent) {
    const double s0 = dSigmoid(0.0, k, 1.0);
    const double s1 = dSigmoid(1.0, k, 1.0);
    // Both infinite when k is 0; the straight line is used then.
    const double scale = 1.0 / (s1 - s0);
    const double offset = s0 / (s0 - s1);

    // Entry 0 would divide by zero; it is set from entry 1 below.
    for (int i = 1; i < kToneTableEntries; ++i) {
        const double x = i / ratioScaleFactor;
        const double y = (k != 0.0) ? dSigmoid(x, k, scale) + offset : x;
        sigmoidAndScaleLUT[i] = float(std::pow(y, exponent) / i);
    }
    // White maps to white whatever the curve, and the entry past white
    // (read only with weight 0 at tone 255) repeats it. Tones below the
    // first step keep the ratio of step 1, so the darkest values are not
    // pulled toward black.
    sigmoidAndScaleLUT[255] = float(1.0 / 255.0);
    sigmoidAndScaleLUT[256] = sigmoidAndScaleLUT[255];
    sigmoidAndScaleLUT[0] = sigmoidAndScaleLUT[1];
}
