// Plane counts and display modes of the host's image modes.
#pragma once

#include <cstdint>

int16_t CSPlanesFromMode(int16_t mode, int16_t defaultPlanes);
int16_t DisplayPixelsMode(int16_t mode);
