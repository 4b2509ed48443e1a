// A single-precision power function of our own for the colour-space tables,
// so that the Linux and Windows modules build identical tables: the
// platforms' own powf differ by one unit in the last place for some inputs.
//
// For a positive finite base and a finite exponent the result is the exact
// power correctly rounded to float (round to nearest, ties to even): it is
// computed in double-double arithmetic from additions, subtractions,
// multiplications and divisions only, which every IEEE platform rounds
// alike (the engine is compiled without fused multiply-add contraction), and
// rounded once at the end. Other arguments (zero, negative, infinite, NaN)
// are passed to powf, whose results for them are exact by definition.
#pragma once

float exactPowf(float base, float exponent);
