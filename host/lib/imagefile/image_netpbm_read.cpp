// Reading binary netpbm files straight into the image buffer: the header is
// parsed with a bounded reader, the raster is checked against the file's
// remaining size before anything is allocated, and samples are converted in
// place.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "imagefile/image_depth16.h"
#include "imagefile/image_error.h"
#include "imagefile/image_file.h"
#include "imagefile/image_netpbm.h"

namespace qhost {

namespace {

constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxTokenLength = 64;
constexpr size_t kMaxLineLength = 1024;

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool HostIsLittleEndian() {
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Header text from a file, for messages: printable ASCII only.
std::string Printable(const std::string& text) {
    std::string shown;
    for (char c : text) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    return shown;
}

class HeaderReader {
public:
    HeaderReader(std::FILE* file, const std::string& name) : file_(file), name_(name) {}

    int Get() {
        errno = 0;
        const int c = std::getc(file_);
        if (c == EOF) {
            if (std::ferror(file_)) throw ImageFileError::System("read", name_, errno);
            throw ImageFileError::Truncated(name_);
        }
        if (++consumed_ > kMaxHeaderBytes) throw ImageFileError::Problem(name_, "header is too long");
        return c;
    }

    // The next whitespace-delimited token, skipping whitespace and comments
    // before it; the single whitespace character after it is consumed too.
    std::string Token(const char* what) {
        int c = Get();
        for (;;) {
            if (c == '#') {
                while (c != '\n' && c != '\r') c = Get();
                c = Get();
            } else if (IsSpace(c)) {
                c = Get();
            } else {
                break;
            }
        }
        std::string token;
        while (!IsSpace(c)) {
            if (token.size() >= kMaxTokenLength)
                throw ImageFileError::Problem(name_, std::string("invalid ") + what + " in header");
            token += char(c);
            c = Get();
        }
        return token;
    }

    int64_t Number(const char* what) { return ParseNumber(Token(what), what); }

    int64_t ParseNumber(const std::string& token, const char* what) const {
        const bool digits = !token.empty() && token.size() <= 10 &&
                            token.find_first_not_of("0123456789") == std::string::npos;
        const int64_t value = digits ? std::strtoll(token.c_str(), nullptr, 10) : -1;
        if (!digits || value > INT32_MAX)
            throw ImageFileError::Problem(name_, std::string("invalid ") + what + " '" +
                                                     Printable(token) + "' in header");
        return value;
    }

    // One header line without its line end and surrounding blanks.
    std::string Line() {
        std::string line;
        for (int c = Get(); c != '\n'; c = Get()) {
            if (line.size() >= kMaxLineLength)
                throw ImageFileError::Problem(name_, "header line is too long");
            line += char(c);
        }
        const size_t first = line.find_first_not_of(" \t\r\v\f");
        if (first == std::string::npos) return {};
        const size_t last = line.find_last_not_of(" \t\r\v\f");
        return line.substr(first, last - first + 1);
    }

private:
    std::FILE* file_;
    const std::string& name_;
    size_t consumed_ = 0;
};

struct RasterShape {
    int64_t width = 0;
    int64_t height = 0;
    int depth = 8;
    ColorModel model = ColorModel::Grey;
    int alphaChannels = 0;
};

// Checks the shape and the file's remaining size, then allocates.
ImageBuffer AllocateRaster(std::FILE* file, const std::string& path, const RasterShape& shape) {
    if (shape.width == 0 || shape.height == 0)
        throw ImageFileError::Problem(path, "image has zero size (" + std::to_string(shape.width) +
                                                " x " + std::to_string(shape.height) + ")");
    const std::string problem = ImageLayoutProblem(shape.width, shape.height, shape.depth,
                                                   shape.model, shape.alphaChannels);
    if (!problem.empty()) throw ImageFileError::Problem(path, problem);
    const uint64_t needed = ImageByteSize(shape.width, shape.height, shape.depth,
                                          ColorChannelsOf(shape.model) + shape.alphaChannels);
    const int64_t remaining = RemainingBytes(file);
    if (remaining >= 0 && uint64_t(remaining) < needed) throw ImageFileError::Truncated(path);
    return MakeImageBuffer(int32_t(shape.width), int32_t(shape.height), shape.depth, shape.model,
                           shape.alphaChannels);
}

void CheckMaxval(int64_t maxval, const std::string& path) {
    if (maxval < 1 || maxval > 65535)
        throw ImageFileError::Problem(path, "unsupported maxval " + std::to_string(maxval));
}

[[noreturn]] void SampleAboveMaxval(const std::string& path, unsigned value, unsigned maxval) {
    throw ImageFileError::Problem(path, "sample value " + std::to_string(value) +
                                            " exceeds maxval " + std::to_string(maxval));
}

// Reads maxval-scaled integer samples (one byte each up to maxval 255, two
// big-endian bytes above) and brings them to the host's representation.
ImageBuffer ReadIntegerRaster(std::FILE* file, const std::string& path, RasterShape shape,
                              unsigned maxval, std::vector<uint16_t>* original16) {
    shape.depth = maxval < 256 ? 8 : 16;
    ImageBuffer image = AllocateRaster(file, path, shape);
    ReadExactly(file, image.pixels.data(), image.pixels.size(), path);
    const size_t count = image.sampleCount();
    if (image.depth == 8) {
        if (maxval != 255) {
            uint8_t* samples = image.pixels.data();
            for (size_t i = 0; i < count; ++i) {
                if (samples[i] > maxval) SampleAboveMaxval(path, samples[i], maxval);
                samples[i] = uint8_t((samples[i] * 255u + maxval / 2) / maxval);
            }
        }
        return image;
    }
    const uint8_t* bytes = image.pixels.data();
    uint16_t* samples = image.samples<uint16_t>();
    if (original16 != nullptr) original16->resize(count);
    for (size_t i = 0; i < count; ++i) {
        unsigned value = (unsigned(bytes[2 * i]) << 8) | bytes[2 * i + 1];
        if (maxval != 65535) {
            if (value > maxval) SampleAboveMaxval(path, value, maxval);
            value = (value * 65535u + maxval / 2) / maxval;
        }
        if (original16 != nullptr) (*original16)[i] = uint16_t(value);
        samples[i] = HostFromFile16(uint16_t(value));
    }
    return image;
}

ImageBuffer ReadPgmPpm(std::FILE* file, HeaderReader& header, const std::string& path, bool rgb,
                       std::vector<uint16_t>* original16) {
    RasterShape shape;
    shape.model = rgb ? ColorModel::RGB : ColorModel::Grey;
    shape.width = header.Number("width");
    shape.height = header.Number("height");
    const int64_t maxval = header.Number("maxval");
    CheckMaxval(maxval, path);
    return ReadIntegerRaster(file, path, shape, unsigned(maxval), original16);
}

struct TupleType {
    const char* name;
    ColorModel model;
    int alphaChannels;
};

constexpr TupleType kTupleTypes[] = {
    {"GRAYSCALE", ColorModel::Grey, 0}, {"GRAYSCALE_ALPHA", ColorModel::Grey, 1},
    {"RGB", ColorModel::RGB, 0},        {"RGB_ALPHA", ColorModel::RGB, 1},
    {"CMYK", ColorModel::CMYK, 0},      {"CMYK_ALPHA", ColorModel::CMYK, 1},
};

ImageBuffer ReadPam(std::FILE* file, HeaderReader& header, const std::string& path,
                    std::vector<uint16_t>* original16) {
    if (!header.Line().empty()) throw ImageFileError::Problem(path, "invalid PAM header");
    int64_t width = -1, height = -1, depth = -1, maxval = -1;
    std::string tupleType;
    std::set<std::string> seen;
    for (;;) {
        const std::string line = header.Line();
        if (line.empty() || line[0] == '#') continue;
        if (line == "ENDHDR") break;
        const size_t split = line.find_first_of(" \t");
        const std::string keyword = line.substr(0, split);
        // Which of two values would be meant cannot be told.
        if (keyword != "TUPLTYPE" && !seen.insert(keyword).second)
            throw ImageFileError::Problem(path, "PAM header gives " + Printable(keyword) + " twice");
        std::string value;
        if (split != std::string::npos) value = line.substr(line.find_first_not_of(" \t", split));
        if (keyword == "WIDTH") width = header.ParseNumber(value, "width");
        else if (keyword == "HEIGHT") height = header.ParseNumber(value, "height");
        else if (keyword == "DEPTH") depth = header.ParseNumber(value, "depth");
        else if (keyword == "MAXVAL") maxval = header.ParseNumber(value, "maxval");
        else if (keyword == "TUPLTYPE") tupleType = value;
        else throw ImageFileError::Problem(path, "unknown PAM header line '" + Printable(line) + "'");
    }
    if (width < 0 || height < 0 || depth < 0 || maxval < 0)
        throw ImageFileError::Problem(path, "PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
    CheckMaxval(maxval, path);
    if (tupleType.empty()) {
        if (depth == 1) tupleType = "GRAYSCALE";
        else if (depth == 3) tupleType = "RGB";
        else throw ImageFileError::Problem(path, "PAM header lacks TUPLTYPE");
    }
    for (const TupleType& type : kTupleTypes) {
        if (tupleType != type.name) continue;
        const int expectedDepth = ColorChannelsOf(type.model) + type.alphaChannels;
        if (depth != expectedDepth)
            throw ImageFileError::Problem(path, "PAM TUPLTYPE " + tupleType + " needs DEPTH " +
                                                    std::to_string(expectedDepth) + ", not " +
                                                    std::to_string(depth));
        RasterShape shape;
        shape.width = width;
        shape.height = height;
        shape.model = type.model;
        shape.alphaChannels = type.alphaChannels;
        return ReadIntegerRaster(file, path, shape, unsigned(maxval), original16);
    }
    throw ImageFileError::Problem(path, "unsupported PAM TUPLTYPE '" + Printable(tupleType) + "'");
}

ImageBuffer ReadPfm(std::FILE* file, HeaderReader& header, const std::string& path, bool rgb) {
    RasterShape shape;
    shape.model = rgb ? ColorModel::RGB : ColorModel::Grey;
    shape.depth = 32;
    shape.width = header.Number("width");
    shape.height = header.Number("height");
    const std::string scaleText = header.Token("scale");
    char* end = nullptr;
    const double scale = std::strtod(scaleText.c_str(), &end);
    if (end == scaleText.c_str() || *end != '\0' || !std::isfinite(scale) || scale == 0.0)
        throw ImageFileError::Problem(path, "invalid PFM scale '" + Printable(scaleText) + "'");
    const bool swap = (scale < 0) != HostIsLittleEndian();

    ImageBuffer image = AllocateRaster(file, path, shape);
    const size_t rowBytes = image.rowBytes();
    for (int32_t fileRow = 0; fileRow < image.height; ++fileRow) {
        uint8_t* row = image.row(image.height - 1 - fileRow);
        ReadExactly(file, row, rowBytes, path);
        if (swap) {
            for (size_t i = 0; i < rowBytes; i += 4) {
                std::swap(row[i], row[i + 3]);
                std::swap(row[i + 1], row[i + 2]);
            }
        }
    }
    return image;
}

}  // namespace

ImageBuffer ReadNetpbm(const std::string& path, ImageFileExtras* extras) {
    std::vector<uint16_t>* original16 = extras != nullptr ? &extras->original16 : nullptr;
    UniqueFile file = OpenForReading(path);
    HeaderReader header(file.get(), path);
    const int first = header.Get();
    const int second = header.Get();
    if (first != 'P') throw ImageFileError::Problem(path, "not a netpbm file");
    if (second >= '1' && second <= '4')
        throw ImageFileError::Problem(path, "plain and bitmap netpbm files (P1 to P4) are not supported");
    if (second == '5' || second == '6') return ReadPgmPpm(file.get(), header, path, second == '6', original16);
    if (second == '7') return ReadPam(file.get(), header, path, original16);
    if (second == 'f' || second == 'F') return ReadPfm(file.get(), header, path, second == 'F');
    throw ImageFileError::Problem(path, "not a netpbm file");
}

}  // namespace qhost
