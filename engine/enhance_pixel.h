// Adjusting one pixel: the float core and the 8-bit, 16-bit and 32-bit
// adapters. All work in place on the three channels of one pixel.
#pragma once

#include <cstdint>

constexpr float uint16Scale = 0.007781982421875f;       // 255 / 32768
constexpr float floatToUint16Scale = 128.50196838378906f;  // 32768 / 255
constexpr float convert255to1range = 1.0f / 255.0f;

void enhancePixel(float& r, float& g, float& b);
void enhancePixelUint8(unsigned char& r, unsigned char& g, unsigned char& b);
void enhancePixelUint16(unsigned short& r, unsigned short& g, unsigned short& b);
void enhancePixelFloat(float& r, float& g, float& b);

uint8_t toUint8(float v);
uint16_t toUint16(float v);
