#include "srgb_curves.h"

#include "exact_powf.h"

// Applies the sRGB transfer curves in place: a straight line up to each break point, and above it
// a power segment computed through exactPowf.
void gamToLin(float& v) {
    if (v <= gamToLin_breakPoint)
        v = v * gamToLin_LinSlope;
    else
        v = exactPowf(v * gamToLin_Coef + gamToLin_Constant, gamToLin_Power);
}

void linToGam(float& v) {
    if (v <= linToGam_BreakPoint)
        v = v * linToGam_LinSlope;
    else
        v = exactPowf(v, linToGam_Power) * linToGam_Coef + linToGam_Constant;
}
