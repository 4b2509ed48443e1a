// Linear interpolation in the engine's float tables, shared by the exported
// lookups and the pixel functions so that both compute the same bits.
#pragma once

// Index of the lower of the two entries read for position t, for a table
// whose last entry is lastIndex + 1. Negative positions and NaN read from
// the first interval, positions at or past the last interval read from the
// last one; the float-to-integer conversion only ever sees a value inside
// 0 .. lastIndex.
inline unsigned lutLowerIndex(float t, unsigned lastIndex) {
    if (!(t > 0.0f)) return 0;
    if (t >= float(lastIndex)) return lastIndex;
    return unsigned(t);
}

// Value at position t (in entries) of the table, interpolated between the
// entries idx and idx + 1. Outside the table the end intervals extrapolate.
inline float lutInterpolate(const float* table, unsigned lastIndex, float t) {
    unsigned idx = lutLowerIndex(t, lastIndex);
    float frac = t - float(idx);
    return (1.0f - frac) * table[idx] + frac * table[idx + 1];
}

// LUT2: 4097 entries, gamma 0 to 256 in steps of 1/16.
inline float interpolateGamToLin(const float* lut2, float v) {
    return lutInterpolate(lut2, 4095u, v * 16.0f);
}

// LUT3: 4098 entries, linear 0 to 4097/4096 in steps of 1/4096.
inline float interpolateLinToGam(const float* lut3, float v) {
    return lutInterpolate(lut3, 4096u, v * 4096.0f);
}
