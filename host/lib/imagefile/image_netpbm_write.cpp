// Writing binary netpbm files a band of rows at a time through one row
// buffer. PFM stores its rows bottom to top: each band is written where it
// belongs, the file growing towards its start as the image goes down.
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "imagefile/image_depth16.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_netpbm.h"
#include "imagefile/image_netpbm_rows.h"

namespace qhost {

namespace {

// Gives the kind's name for the message built in NetpbmCannotHold. The fallback after the switch
// is reached only by a value outside the four enumerators.
const char* KindName(NetpbmKind kind) {
    switch (kind) {
        case NetpbmKind::PGM: return "PGM";
        case NetpbmKind::PPM: return "PPM";
        case NetpbmKind::PAM: return "PAM";
        case NetpbmKind::PFM: return "PFM";
    }
    return "netpbm";
}

// Builds the image's description for that message. For example, depth 16 with model RGB and one
// alpha channel gives "16-bit " plus the model's name plus " with alpha"; depth 32 also gets
// "float " after the bit count.
std::string Describe(const ImageBuffer& image) {
    std::string text = std::to_string(image.depth) + "-bit ";
    if (image.depth == 32) text += "float ";
    text += ColorModelName(image.model);
    if (image.alphaChannels == 1) text += " with alpha";
    if (image.alphaChannels > 1) text += " with " + std::to_string(image.alphaChannels) + " extra channels";
    return text;
}

// Writes PGM and PPM as P5 and P6. Their maxval follows the depth: 255 for 8-bit, 65535 otherwise.
// PFM ignores maxval and writes the scale -1.0, which in the PFM format marks the floats as
// little-endian. PAM falls through to the P7 block after the switch.
std::string Header(const ImageShape& image, NetpbmKind kind) {
    const std::string size = std::to_string(image.width) + " " + std::to_string(image.height);
    const std::string maxval = image.depth == 8 ? "255" : "65535";
    switch (kind) {
        case NetpbmKind::PGM: return "P5\n" + size + "\n" + maxval + "\n";
        case NetpbmKind::PPM: return "P6\n" + size + "\n" + maxval + "\n";
        case NetpbmKind::PFM: return std::string(image.model == ColorModel::RGB ? "PF" : "Pf") + "\n" + size + "\n-1.0\n";
        case NetpbmKind::PAM: break;
    }
    // Any model other than Grey or RGB is named CMYK. NetpbmCannotHold keeps Lab away from PAM on
    // the WriteNetpbm path.
    std::string type = image.model == ColorModel::Grey ? "GRAYSCALE"
                       : image.model == ColorModel::RGB ? "RGB" : "CMYK";
    if (image.alphaChannels == 1) type += "_ALPHA";
    return "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " + std::to_string(image.height) +
           "\nDEPTH " + std::to_string(image.channels()) + "\nMAXVAL " + maxval + "\nTUPLTYPE " +
           type + "\nENDHDR\n";
}

}  // namespace

// Returns an empty string when the image fits the kind. PGM and PPM take only integer samples with
// no alpha, in Grey or RGB respectively. PAM takes any integer model but Lab, with at most one
// alpha channel. PFM takes only 32-bit Grey or RGB with no alpha.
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

namespace {

// Receives the image top to bottom through WriteRows, then Finish. next_ counts the rows already
// written, and every band's position is derived from it.
class NetpbmRowWriter final : public ImageRowWriter {
public:
    NetpbmRowWriter(NetpbmKind kind, const std::string& file, const ImageShape& shape, std::string displayName)
        : shape_(shape), displayName_(std::move(displayName)) {
        // The header is written while the file is still empty, so its length is also the offset of
        // the first raster byte, which WritePfmBand seeks from.
        file_ = OpenForWriting(file, displayName_);
        const std::string header = Header(shape_, kind);
        WriteAll(file_.get(), header.data(), header.size(), displayName_);
        rasterStart_ = int64_t(header.size());
        // 8-bit rows are written straight from the caller's memory. Only 16-bit and float rows
        // need a one-row staging buffer.
        if (shape_.depth != 8) buffer_.resize(shape_.rowBytes());
        if (shape_.depth == 16) values_.resize(shape_.rowSamples());
    }

    void WriteRows(const uint8_t* rows, const uint16_t* originals, int32_t count) override {
        if (count < 0 || count > shape_.height - next_)
            throw std::logic_error("rows written past the end of the image");
        const size_t rowBytes = shape_.rowBytes();
        // 8-bit rows in memory already have the file's byte layout, so a band becomes one write.
        if (shape_.depth == 8) {
            WriteAll(file_.get(), rows, size_t(count) * rowBytes, displayName_);
        } else if (shape_.depth == 16) {
            const size_t samples = shape_.rowSamples();
            // Converts 16-bit rows one at a time through buffer_, which is exactly one row long.
            // Each row's originals start at the same row offset as its samples.
            for (int32_t y = 0; y < count; ++y)
                Write16(reinterpret_cast<const uint16_t*>(rows + size_t(y) * rowBytes),
                        originals != nullptr ? originals + size_t(y) * samples : nullptr);
        } else {
            WritePfmBand(rows, count);
        }
        next_ += count;
    }

    // Fails unless every row has arrived. The file is then handed over to CloseAfterWriting.
    void Finish() override {
        if (next_ != shape_.height) throw std::logic_error("image finished before its last row");
        CloseAfterWriting(std::move(file_), displayName_);
    }

private:
    // Turns the row, and its originals when given, into the file's bytes in buffer_, with values_
    // as working space. The whole row then goes out in one write.
    void Write16(const uint16_t* samples, const uint16_t* originals) {
        BigEndianFileRow16(samples, originals, values_.data(), buffer_.data(), values_.size());
        WriteAll(file_.get(), buffer_.data(), buffer_.size(), displayName_);
    }

    // Little-endian floats (scale -1.0); the band's lowest row lies first.
    void WritePfmBand(const uint8_t* rows, int32_t count) {
        const size_t rowBytes = shape_.rowBytes();
        // The file stores image row r at file row height-1-r. Example: with height 10, next_ 0 and
        // count 4, firstFileRow is 6, and the band's last row (y=3) is the first one written
        // there.
        const int64_t firstFileRow = int64_t(shape_.height) - next_ - count;
        // Clears errno so that a failing seek that sets no errno is reported with 0 rather than a
        // stale code.
        errno = 0;
        // Each band seeks to a position before the previous band's, so the writes go backwards
        // through the file while the loop below still writes forwards within the band.
        if (!SeekFile(file_.get(), rasterStart_ + firstFileRow * int64_t(rowBytes), SEEK_SET))
            throw ImageFileError::System("write", displayName_, errno);
        for (int32_t y = count - 1; y >= 0; --y) {
            const uint8_t* row = rows + size_t(y) * rowBytes;
            // Shifting out the low byte first yields little-endian bytes whatever the host's
            // order. For example, 1.0f (bits 0x3F800000) becomes 00 00 80 3F.
            for (size_t i = 0; i < rowBytes; i += 4) {
                uint32_t bits;
                std::memcpy(&bits, row + i, 4);
                for (int b = 0; b < 4; ++b) buffer_[i + size_t(b)] = uint8_t(bits >> (8 * b));
            }
            WriteAll(file_.get(), buffer_.data(), rowBytes, displayName_);
        }
    }

    ImageShape shape_;
    std::string displayName_;
    UniqueFile file_;
    int64_t rasterStart_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<uint16_t> values_;
    int32_t next_ = 0;
};

}  // namespace

std::unique_ptr<ImageRowWriter> CreateNetpbmRows(NetpbmKind kind, const std::string& file, const ImageShape& shape,
                                                 const std::string& displayName) {
    return std::make_unique<NetpbmRowWriter>(kind, file, shape, displayName);
}

// Both checks run before CreateNetpbmRows, so an invalid or unfitting image throws before this
// function creates any file.
void WriteNetpbm(const std::string& path, const ImageBuffer& image, NetpbmKind kind,
                 const std::string& displayName, const std::vector<uint16_t>* original16) {
    const std::string inconsistent = ImageBufferProblem(image);
    if (!inconsistent.empty())
        throw ImageFileError::Problem(displayName, "cannot write an invalid image: " + inconsistent);
    const std::string cannotHold = NetpbmCannotHold(image, kind);
    if (!cannotHold.empty()) throw ImageFileError::Problem(displayName, cannotHold);
    const std::unique_ptr<ImageRowWriter> writer = CreateNetpbmRows(kind, path, ShapeOf(image), displayName);
    WriteAllRows(*writer, image, original16);
}

}  // namespace qhost
