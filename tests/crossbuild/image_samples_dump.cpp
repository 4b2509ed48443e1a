// Writes an image file's shape and samples, as the file holds them, to a
// file: a line "WIDTH HEIGHT DEPTH CHANNELS ALPHA" and the raw samples (a
// 16-bit file's own 0..65535 values, not the host's). Two files with the
// same pixels give the same dump whatever their compression or encoder.
#include <cstdio>
#include <string>

#include "imagefile/image_io.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: image_samples_dump IMAGE OUT\n");
        return 1;
    }
    try {
        qhost::ImageFileExtras extras;
        const qhost::ImageBuffer image = qhost::ReadImage(argv[1], extras);
        std::FILE* file = std::fopen(argv[2], "wb");
        if (file == nullptr) return 1;
        std::fprintf(file, "%d %d %d %d %d\n", int(image.width), int(image.height), image.depth, image.channels(),
                     image.alphaChannels);
        bool written;
        if (image.depth == 16 && extras.original16.size() == image.sampleCount())
            written = std::fwrite(extras.original16.data(), 2, extras.original16.size(), file) ==
                      extras.original16.size();
        else
            written = std::fwrite(image.pixels.data(), 1, image.pixels.size(), file) == image.pixels.size();
        return std::fclose(file) == 0 && written ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "image_samples_dump: %s\n", e.what());
        return 1;
    }
}
