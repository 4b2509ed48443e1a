// The sRGB transfer curves on the engine's scales: the gamma side runs from
// 0 to 255, the linear side from 0 to 1. The constants are the 32-bit
// floats the tables were always built from, written out as literals.
#pragma once

constexpr float gamToLin_breakPoint = 10.0164f;      // 255 * 0.03928
constexpr float gamToLin_LinSlope = 0.000303527f;    // 1 / (255 * 12.92)
constexpr float gamToLin_Coef = 0.0037171266f;       // 1 / (255 * 1.055)
constexpr float gamToLin_Constant = 0.0521327f;      // 0.055 / 1.055
constexpr float gamToLin_Power = 2.4f;

constexpr float linToGam_BreakPoint = 0.0031308f;
constexpr float linToGam_LinSlope = 3294.6f;         // 255 * 12.92
constexpr float linToGam_Coef = 269.025f;            // 255 * 1.055
constexpr float linToGam_Constant = -14.025f;        // -255 * 0.055
constexpr float linToGam_Power = 0.41666666f;        // 1 / 2.4

// Gamma value (0 to 255) to linear light (0 to 1), in place.
void gamToLin(float& v);
// Linear light (0 to 1) to gamma value (0 to 255), in place.
void linToGam(float& v);
