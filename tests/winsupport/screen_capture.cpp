/*
 * Reads screen pixels into a Capture and writes Captures as PNG files without an image library.
 * CaptureScreen copies a screen area into a top-down 32-bit DIB and repacks it as RGB. The window
 * variants turn window or client coordinates into a screen rectangle and read it on the window's
 * own thread through CallOnWindowThread. SavePng builds the PNG itself from unfiltered rows in
 * stored deflate blocks inside a zlib stream, with each chunk closed by a CRC-32.
 */
#include "screen_capture.h"

#include <algorithm>
#include <fstream>

#include "window_driver.h"

namespace winsupport {

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Bitwise reflected CRC-32. The term 0u - (crc & 1) is all ones only when the low bit is
        // set, so the polynomial is XORed in only then.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    PutBE32(out, uint32_t(data.size()));
    // The CRC covers the type and the data but not the length, so it starts counting after the
    // length has been written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBE32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    // A do-while, so empty input still gets one final block of length 0. A block holds at most
    // 65535 bytes, so 150000 bytes become blocks of 65535, 65535 and 18930.
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        // The first byte carries the last-block flag and block type 0 (stored). The length and its
        // complement follow, each low byte first.
        out.push_back(last ? 1 : 0);
        out.push_back(uint8_t(n));
        out.push_back(uint8_t(n >> 8));
        out.push_back(uint8_t(~n));
        out.push_back(uint8_t(~n >> 8));
        out.insert(out.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed data, written big-endian at the end of the zlib stream.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(out, (b << 16) | a);
    return out;
}

}  // namespace

Capture CaptureScreen(const RECT& area) {
    Capture capture;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return capture;
    HDC screen = ::GetDC(nullptr);
    if (screen == nullptr) return capture;
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, matching Capture's row order.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        if (::BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY)) {
            ::GdiFlush();
            capture.width = width;
            capture.height = height;
            capture.rgb.resize(size_t(width) * height * 3);
            const uint8_t* in = static_cast<const uint8_t*>(bits);
            for (size_t i = 0; i < size_t(width) * height; ++i) {
                // A 32-bit DIB holds each pixel as blue, green, red and an unused byte; these
                // three lines reorder it as red, green, blue.
                capture.rgb[i * 3] = in[i * 4 + 2];
                capture.rgb[i * 3 + 1] = in[i * 4 + 1];
                capture.rgb[i * 3 + 2] = in[i * 4];
            }
        }
        ::SelectObject(memory, old);
    }
    // The bitmap is deleted only after it has been deselected from the memory DC above. Each
    // object is released on every path that created it.
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    if (memory != nullptr) ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return capture;
}

namespace {

// The screen's pixels in `area`, read on the thread that draws `window`.
Capture CaptureScreenOnThreadOf(HWND window, const RECT& area) {
    Capture capture;
    CallOnWindowThread(window, [&] { capture = CaptureScreen(area); });
    return capture;
}

}  // namespace

Capture CaptureWindow(HWND window) {
    RECT r{};
    // A window that cannot be measured gives an empty capture.
    if (!::GetWindowRect(window, &r)) return {};
    return CaptureScreenOnThreadOf(window, r);
}

Capture CaptureClientArea(HWND window, const RECT& clientArea) {
    // Copied so that its two corners can be mapped from client to screen coordinates in place.
    RECT r = clientArea;
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return CaptureScreenOnThreadOf(window, r);
}

bool SavePng(const Capture& capture, const std::string& path) {
    if (capture.width <= 0 || capture.height <= 0) return false;
    std::vector<uint8_t> raw;
    // Each row is one filter byte followed by width * 3 bytes; a 2x2 capture needs 2 * (6 + 1) =
    // 14 bytes.
    raw.reserve(size_t(capture.height) * (size_t(capture.width) * 3 + 1));
    for (int y = 0; y < capture.height; ++y) {
        raw.push_back(0);  // no filter
        const uint8_t* row = capture.pixel(0, y);
        raw.insert(raw.end(), row, row + size_t(capture.width) * 3);
    }
    std::vector<uint8_t> header;
    PutBE32(header, uint32_t(capture.width));
    PutBE32(header, uint32_t(capture.height));
    // Bit depth 8 and colour type 2 (RGB), followed by the compression, filter and interlace
    // methods, all 0.
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", StoredZlib(raw));
    PutChunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // False when the file could not be opened or written.
    return bool(out);
}

}  // namespace winsupport
