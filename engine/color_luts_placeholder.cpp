/*
 * Gives initColorLUTs an empty body, so calling it resets nothing.
 */
#include "color_luts.h"
void initColorLUTs() {}
