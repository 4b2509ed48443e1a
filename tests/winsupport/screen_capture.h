// What a window shows on screen, read back from the display, and saved as
// a PNG file for a person to look at.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winsupport {

// 8-bit RGB pixels, rows top first, no padding.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* pixel(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
};

// The screen's pixels in `area` (screen coordinates); empty when they
// cannot be read.
Capture CaptureScreen(const RECT& area);
// The whole of a top-level window (frame included) and a rectangle of its
// client area (client coordinates).
Capture CaptureWindow(HWND window);
Capture CaptureClientArea(HWND window, const RECT& clientArea);

// Writes the capture as an 8-bit RGB PNG; false when the file cannot be
// written.
bool SavePng(const Capture& capture, const std::string& path);

}  // namespace winsupport
