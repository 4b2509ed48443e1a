// Writing binary netpbm files row by row through one row buffer.
#include <cstring>
#include <vector>

#include "imagefile/image_depth16.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_netpbm.h"

namespace qhost {

namespace {

const char* KindName(NetpbmKind kind) {
    switch (kind) {
        case NetpbmKind::PGM: return "PGM";
        case NetpbmKind::PPM: return "PPM";
        case NetpbmKind::PAM: return "PAM";
        case NetpbmKind::PFM: return "PFM";
    }
    return "netpbm";
}

std::string Describe(const ImageBuffer& image) {
    std::string text = std::to_string(image.depth) + "-bit ";
    if (image.depth == 32) text += "float ";
    text += ColorModelName(image.model);
    if (image.alphaChannels == 1) text += " with alpha";
    if (image.alphaChannels > 1) text += " with " + std::to_string(image.alphaChannels) + " extra channels";
    return text;
}

std::string Header(const ImageBuffer& image, NetpbmKind kind) {
    const std::string size = std::to_string(image.width) + " " + std::to_string(image.height);
    const std::string maxval = image.depth == 8 ? "255" : "65535";
    switch (kind) {
        case NetpbmKind::PGM: return "P5\n" + size + "\n" + maxval + "\n";
        case NetpbmKind::PPM: return "P6\n" + size + "\n" + maxval + "\n";
        case NetpbmKind::PFM: return std::string(image.model == ColorModel::RGB ? "PF" : "Pf") + "\n" + size + "\n-1.0\n";
        case NetpbmKind::PAM: break;
    }
    std::string type = image.model == ColorModel::Grey ? "GRAYSCALE"
                       : image.model == ColorModel::RGB ? "RGB" : "CMYK";
    if (image.alphaChannels == 1) type += "_ALPHA";
    return "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " + std::to_string(image.height) +
           "\nDEPTH " + std::to_string(image.channels()) + "\nMAXVAL " + maxval + "\nTUPLTYPE " +
           type + "\nENDHDR\n";
}

}  // namespace

std::string NetpbmCannotHold(const ImageBuffer& image, NetpbmKind kind) {
    bool fits = false;
    switch (kind) {
        case NetpbmKind::PGM:
            fits = image.depth != 32 && image.model == ColorModel::Grey && image.alphaChannels == 0;
            break;
        case NetpbmKind::PPM:
            fits = image.depth != 32 && image.model == ColorModel::RGB && image.alphaChannels == 0;
            break;
        case NetpbmKind::PAM:
            fits = image.depth != 32 && image.model != ColorModel::Lab && image.alphaChannels <= 1;
            break;
        case NetpbmKind::PFM:
            fits = image.depth == 32 && image.alphaChannels == 0 &&
                   (image.model == ColorModel::Grey || image.model == ColorModel::RGB);
            break;
    }
    if (fits) return {};
    return std::string(KindName(kind)) + " cannot hold this image (" + Describe(image) + ")";
}

void WriteNetpbm(const std::string& path, const ImageBuffer& image, NetpbmKind kind,
                 const std::string& displayName, const std::vector<uint16_t>* original16) {
    const std::string inconsistent = ImageBufferProblem(image);
    if (!inconsistent.empty())
        throw ImageFileError::Problem(displayName, "cannot write an invalid image: " + inconsistent);
    const std::string cannotHold = NetpbmCannotHold(image, kind);
    if (!cannotHold.empty()) throw ImageFileError::Problem(displayName, cannotHold);

    UniqueFile file = OpenForWriting(path, displayName);
    const std::string header = Header(image, kind);
    WriteAll(file.get(), header.data(), header.size(), displayName);

    const size_t rowBytes = image.rowBytes();
    const size_t rowSamples = size_t(image.width) * size_t(image.channels());
    std::vector<uint8_t> buffer(image.depth == 8 ? 0 : rowBytes);
    std::vector<uint16_t> values(image.depth == 16 ? rowSamples : 0);
    if (original16 != nullptr && (image.depth != 16 || original16->size() != image.sampleCount()))
        original16 = nullptr;
    for (int32_t fileRow = 0; fileRow < image.height; ++fileRow) {
        if (image.depth == 8) {
            WriteAll(file.get(), image.row(fileRow), rowBytes, displayName);
        } else if (image.depth == 16) {
            const auto* samples = reinterpret_cast<const uint16_t*>(image.row(fileRow));
            if (original16 != nullptr)
                FileFromHost16Restoring(samples, original16->data() + size_t(fileRow) * rowSamples,
                                        values.data(), rowSamples);
            else
                FileFromHost16Copy(samples, values.data(), rowSamples);
            for (size_t i = 0; i < rowSamples; ++i) {
                const uint16_t value = values[i];
                buffer[2 * i] = uint8_t(value >> 8);
                buffer[2 * i + 1] = uint8_t(value & 0xff);
            }
            WriteAll(file.get(), buffer.data(), rowBytes, displayName);
        } else {
            // PFM: bottom row first, little-endian floats (scale -1.0).
            const uint8_t* row = image.row(image.height - 1 - fileRow);
            for (size_t i = 0; i < rowSamples; ++i) {
                uint32_t bits;
                std::memcpy(&bits, row + 4 * i, 4);
                for (int b = 0; b < 4; ++b) buffer[4 * i + b] = uint8_t(bits >> (8 * b));
            }
            WriteAll(file.get(), buffer.data(), rowBytes, displayName);
        }
    }
    CloseAfterWriting(std::move(file), displayName);
}

}  // namespace qhost
