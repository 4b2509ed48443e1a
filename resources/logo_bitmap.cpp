// Writes the dialog's logo, bitmap resource 113: the product's name set in
// a plain 5 x 7 pixel typeface, drawn at twice its size in dark grey on the
// standard button face colour, as a 140 x 24 pixel, 24-bit Windows bitmap.
//
//   logo_bitmap OUT.bmp
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr int kWidth = 140;
constexpr int kHeight = 24;
constexpr int kScale = 2;
constexpr char kText[] = "Quillantrix";

struct Glyph {
    char c;
    uint8_t rows[7];  // five columns each, most significant of the five bits leftmost
};

// Only the letters the name uses; anything else is left blank.
constexpr Glyph kGlyphs[] = {
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
};

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: logo_bitmap OUT.bmp\n");
        return 2;
    }
    // Pixels as RGB, top row first.
    struct Rgb {
        uint8_t r, g, b;
    };
    const Rgb face{236, 233, 216}, ink{64, 64, 64};
    std::vector<Rgb> pixels(size_t(kWidth) * kHeight, face);

    const int advance = 6 * kScale;
    const int textWidth = int(std::strlen(kText)) * advance - kScale;
    const int left = (kWidth - textWidth) / 2;
    const int top = (kHeight - 7 * kScale) / 2;
    for (size_t i = 0; kText[i] != 0; ++i) {
        const Glyph* g = FindGlyph(kText[i]);
        if (g == nullptr) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (!(g->rows[row] & (0x10 >> col))) continue;
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx) {
                        const int x = left + int(i) * advance + col * kScale + dx;
                        const int y = top + row * kScale + dy;
                        pixels[size_t(y) * kWidth + x] = ink;
                    }
            }
    }

    // File header, then a BITMAPINFOHEADER, then rows bottom-up in BGR
    // order, each padded to four bytes.
    const uint32_t rowBytes = (kWidth * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * kHeight;
    std::vector<uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    PutLE(file, 14 + 40 + dataBytes, 4);
    PutLE(file, 0, 4);
    PutLE(file, 14 + 40, 4);
    PutLE(file, 40, 4);
    PutLE(file, kWidth, 4);
    PutLE(file, kHeight, 4);
    PutLE(file, 1, 2);   // planes
    PutLE(file, 24, 2);  // bits per pixel
    PutLE(file, 0, 4);   // no compression
    PutLE(file, dataBytes, 4);
    PutLE(file, 2835, 4);  // 72 dots per inch
    PutLE(file, 2835, 4);
    PutLE(file, 0, 4);
    PutLE(file, 0, 4);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb& p = pixels[size_t(y) * kWidth + x];
            file.push_back(p.b);
            file.push_back(p.g);
            file.push_back(p.r);
        }
        for (uint32_t pad = kWidth * 3; pad < rowBytes; ++pad) file.push_back(0);
    }

    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "logo_bitmap: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
