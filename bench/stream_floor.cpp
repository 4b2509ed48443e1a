// The floors of a streamed run of the tool, timed as whole commands beside
// it (bench/stream_bench.sh): decoding every row of a file, and decoding
// and writing them again unchanged, a band at a time as the tool does.
//   stream_floor read IN
//   stream_floor copy IN OUT
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "imagefile/image_io.h"
#include "imagefile/image_rows.h"

int main(int argc, char** argv) {
    const bool read = argc == 3 && std::strcmp(argv[1], "read") == 0;
    const bool copy = argc == 4 && std::strcmp(argv[1], "copy") == 0;
    if (!read && !copy) {
        std::fprintf(stderr, "usage: stream_floor read IN | stream_floor copy IN OUT\n");
        return 1;
    }
    try {
        qhost::ImageMetadata metadata;
        auto reader = qhost::OpenImageForRows(argv[2], &metadata);
        const qhost::ImageShape shape = reader->shape();
        std::unique_ptr<qhost::ImageRowWriter> writer;
        qhost::ImageWriteOptions options;
        options.metadata = &metadata;
        if (copy)
            writer = qhost::CreateImageRowWriter(qhost::ImageFileFormatForPath(argv[3]), argv[3], shape, argv[3],
                                                 options);
        const int32_t band = qhost::RowsPerBand(shape);
        std::vector<uint8_t> rows(size_t(band) * shape.rowBytes());
        std::vector<uint16_t> originals(shape.depth == 16 ? size_t(band) * shape.rowSamples() : 0);
        for (int32_t y = 0; y < shape.height; y += band) {
            const int32_t count = std::min(band, shape.height - y);
            uint16_t* o = originals.empty() ? nullptr : originals.data();
            reader->ReadRows(rows.data(), o, count);
            if (writer) writer->WriteRows(rows.data(), o, count);
        }
        reader->Finish(&metadata);
        if (writer) writer->Finish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stream_floor: %s\n", e.what());
        return 1;
    }
    return 0;
}
