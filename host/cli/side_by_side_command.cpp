// quillantrix side-by-side BEFORE AFTER OUT: two images of the same kind
// placed next to each other, with a white gap, for comparing a filtered
// image with its original.
#include <algorithm>
#include <cstring>
#include <iostream>

#include "commands.h"
#include "exit_codes.h"
#include "imagefile/image_io.h"

namespace qcli {

namespace {

// gap is the number of white columns between the two images; the command line limits it to 0 to
// 1000.
struct SideBySideOptions {
    std::string before;
    std::string after;
    std::string output;
    int gap = 16;
};

// Every sample at its depth's full value: white, and opaque where there
// is alpha.
void FillWhite(qhost::ImageBuffer& image) {
    // At 8 bits every byte, alpha included, becomes 255. Wider depths are filled by sample count
    // rather than by byte.
    const size_t samples = image.sampleCount();
    if (image.depth == 8) {
        std::fill(image.pixels.begin(), image.pixels.end(), uint8_t(255));
    } else if (image.depth == 16) {
        // 16-bit samples here reach full value at 32768, so that is white.
        std::fill(image.samples<uint16_t>(), image.samples<uint16_t>() + samples, uint16_t(32768));
    } else {
        std::fill(image.samples<float>(), image.samples<float>() + samples, 1.0f);
    }
}

// Copies each source row whole into the same row of the target, starting at column left. Target
// and source share depth, model and alpha, so their pixel sizes agree. The caller must make the
// target tall and wide enough.
void Place(qhost::ImageBuffer& target, const qhost::ImageBuffer& source, int32_t left) {
    for (int32_t y = 0; y < source.height; ++y)
        std::memcpy(target.row(y) + size_t(left) * target.pixelBytes(), source.row(y), source.rowBytes());
}

int Run(const SideBySideOptions& o) {
    try {
        const qhost::ImageBuffer before = qhost::ReadImage(o.before);
        const qhost::ImageBuffer after = qhost::ReadImage(o.after);
        // The sizes may differ. Only the kind of pixel must match for rows to be copied byte for
        // byte.
        if (before.depth != after.depth || before.model != after.model ||
            before.alphaChannels != after.alphaChannels) {
            std::cerr << "quillantrix: '" << o.before << "' and '" << o.after
                      << "' differ in depth, colour model or alpha channels\n";
            return kExitFileError;
        }
        // Summed in 64 bits because two images 1,500,000,000 wide plus a gap of 16 would overflow
        // int32.
        const int64_t width = int64_t(before.width) + o.gap + after.width;
        if (width > INT32_MAX) {
            std::cerr << "quillantrix: the images are too wide to be placed side by side\n";
            return kExitFileError;
        }
        // The output is as tall as the taller image, so the area under the shorter one stays
        // white.
        qhost::ImageBuffer out = qhost::MakeImageBuffer(int32_t(width), std::max(before.height, after.height),
                                                        before.depth, before.model, before.alphaChannels);
        FillWhite(out);
        Place(out, before, 0);
        // after starts gap columns past before's right edge. For a 100-wide before and the default
        // gap of 16, that is column 116.
        Place(out, after, before.width + o.gap);
        qhost::WriteImageAtomically(o.output, out);
    } catch (const std::exception& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return kExitFileError;
    }
    return kExitSuccess;
}

}  // namespace

CommandRunner AddSideBySideCommand(CLI::App& app) {
    auto o = std::make_shared<SideBySideOptions>();
    CLI::App* cmd = app.add_subcommand("side-by-side", "Place two images of the same kind next to each other");
    cmd->add_option("BEFORE", o->before, "Left image")->required();
    cmd->add_option("AFTER", o->after, "Right image")->required();
    cmd->add_option("OUT", o->output, "Where to write the pair (format by extension)")->required();
    cmd->add_option("--gap", o->gap, "White columns between the two (default 16)")->check(CLI::Range(0, 1000));
    return [cmd, o]() { return cmd->parsed() ? Run(*o) : -1; };
}

}  // namespace qcli
