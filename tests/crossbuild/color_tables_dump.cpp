// Writes the engine's two colour-space tables, as the module builds them, to
// a file as raw little-endian floats, so that the tables of the Linux and
// Windows builds can be compared byte for byte.
#include <cstdio>
#include <vector>

#include "engine/color_luts.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: color_tables_dump FILE\n");
        return 1;
    }
    std::vector<float> lut2(kLUT2Entries), lut3(kLUT3Entries);
    cspacePtrLUT2 = lut2.data();
    cspacePtrLUT3 = lut3.data();
    updateColorspaceLUTs();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) return 1;
    const bool written = std::fwrite(lut2.data(), sizeof(float), lut2.size(), file) == lut2.size() &&
                         std::fwrite(lut3.data(), sizeof(float), lut3.size(), file) == lut3.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
