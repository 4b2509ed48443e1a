// Turning the eight user parameters into the engine's derived state.
#pragma once

constexpr double smallestParameterAllowed = 1e-6;
constexpr double Contrast1GammaPoint = 30.0;
constexpr double GUISatOffset = -1.0;
constexpr double internalSatNeutralValue = 0.0;

// Derived state, written only by calcInternalFilterParams.
extern double brightChange;
extern float contrastLummix;
extern float LummixCoefB;
extern float satChange;
extern float oneMinusLCM;  // the compensation amount itself
extern float lumCompMix;   // one minus the compensation amount
extern float lumaR, lumaG, lumaB;
extern float cLumR, cLumG, cLumB;

// Clamps the parameters in gParams in place (writing them back) and derives
// every global above plus the tone-ratio table. Needs gFilterRecord for the
// image mode.
void calcInternalFilterParams();

void clamp(double& x, double hi, double lo);
void clamp(double& x, double limit);
double TSpow(double base, double e);
double TSpowf(double base, double e);

// Steps of the derivation, from clamped parameters: the brightness exponent
// applied to the normalised tone curve, and the slope of the contrast
// S-curve (30 * (c / 30)^1.5, 0 for contrast 0).
double calcBrightChange(double brightness);
double calcContrastSlope(double contrast);
