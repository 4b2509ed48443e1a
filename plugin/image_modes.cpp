/*
 * Looks up plane counts of host image modes in a table, and maps the deep modes to the 8-bit modes
 * used when pixels are drawn.
 */
#include "image_modes.h"

// Planes per host mode 0..17; -1 marks the multichannel modes, which take
// the caller's default.
static const int16_t planesPerMode[] = {1, 1, 3, 3, 4, 3, 3, -1, 1, 3,
                                        1, 3, 3, 4, -1, 1, 3, 1};

int16_t CSPlanesFromMode(int16_t mode, int16_t defaultPlanes) {
    if (mode < 0 || mode >= int16_t(sizeof(planesPerMode) / sizeof(planesPerMode[0])))
        return defaultPlanes;
    int16_t planes = planesPerMode[mode];
    // Mode 7 reads -1 and returns defaultPlanes; mode 4 returns 4.
    return planes < 0 ? defaultPlanes : planes;
}

// Mode 12 maps to 9 and mode 15 to 8; every other mode passes through.
int16_t DisplayPixelsMode(int16_t mode) {
    switch (mode) {
        case 10: return 1;
        case 11: return 3;
        case 12: return 9;
        case 13: return 4;
        case 14: return 7;
        case 15: return 8;
        case 16: return 3;
        case 17: return 1;
        default: return mode;
    }
}
