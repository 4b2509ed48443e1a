/*
 * Parses the text header of a binary netpbm file (P5, P6, P7, Pf or PF) into a NetpbmLayout,
 * leaving the stream at the first byte of the samples. ReadNetpbmHeader reads the two-byte magic
 * number and hands one HeaderReader to the parser for that kind. The reader pulls a byte at a time
 * and counts every byte against one cap for the whole header. PGM, PPM and PFM headers are
 * whitespace-separated tokens with # comments; PAM headers are keyword lines that end with ENDHDR.
 * Failures are thrown as ImageFileError: truncation at end of file, a system error on a read
 * error, a problem otherwise.
 */
#include "imagefile/image_netpbm_header.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "imagefile/image_error.h"

namespace qhost {

namespace {

// Stores 1 in two bytes and looks at the first byte, which is 1 only when the low byte comes
// first.
bool HostIsLittleEndian() {
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Caps on the whole header, one token and one PAM line, so a file of endless whitespace, comments
// or text fails instead of being read without end.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxTokenLength = 64;
constexpr size_t kMaxLineLength = 1024;

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Header text from a file, for messages: printable ASCII only.
std::string Printable(const std::string& text) {
    std::string shown;
    // Every byte outside 0x20..0x7e is shown as '?'.
    for (char c : text) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    return shown;
}

class HeaderReader {
public:
    HeaderReader(std::FILE* file, const std::string& name) : file_(file), name_(name) {}

    // errno is cleared so that a read error is reported with getc's own code rather than a stale
    // one. Every byte read counts toward the header cap.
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
        // A comment runs to the next CR or LF and may be followed by more blanks or comments. Only
        // the single whitespace byte after the token is consumed: in P5, P6 and PFM headers the
        // samples begin right after it, so skipping further would eat data.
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
            // A token may have at most 64 characters; reading a 65th is refused.
            if (token.size() >= kMaxTokenLength)
                throw ImageFileError::Problem(name_, std::string("invalid ") + what + " in header");
            token += char(c);
            c = Get();
        }
        return token;
    }

    int64_t Number(const char* what) { return ParseNumber(Token(what), what); }

    // Only plain digits pass, at most 10 of them, so strtoll cannot overflow; a sign, an empty
    // value or "4294967296" (10 digits, above INT32_MAX) is refused. The result lies in
    // 0..INT32_MAX.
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
        // Reads up to LF; a CR before it is trimmed with the other blanks, so CRLF lines work, and
        // a line of blanks only gives an empty string.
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
    // Refers to the caller's string, which must outlive the reader.
    const std::string& name_;
    size_t consumed_ = 0;
};

void CheckMaxval(int64_t maxval, const std::string& path) {
    if (maxval < 1 || maxval > 65535)
        throw ImageFileError::Problem(path, "unsupported maxval " + std::to_string(maxval));
}

NetpbmLayout IntegerLayout(NetpbmKind kind, int64_t width, int64_t height, ColorModel model, int alphaChannels,
                           int64_t maxval) {
    NetpbmLayout layout;
    layout.kind = kind;
    layout.width = width;
    layout.height = height;
    layout.model = model;
    layout.alphaChannels = alphaChannels;
    layout.maxval = unsigned(maxval);
    // Samples take one byte up to maxval 255 and two bytes from 256: maxval 1023 gives depth 16.
    layout.depth = maxval < 256 ? 8 : 16;
    return layout;
}

// Width, height and maxval are three tokens in that order; the whitespace consumed after maxval
// leaves the stream at the samples.
NetpbmLayout ReadPgmPpmHeader(HeaderReader& header, const std::string& path, bool rgb) {
    const int64_t width = header.Number("width");
    const int64_t height = header.Number("height");
    const int64_t maxval = header.Number("maxval");
    CheckMaxval(maxval, path);
    return IntegerLayout(rgb ? NetpbmKind::PPM : NetpbmKind::PGM, width, height,
                         rgb ? ColorModel::RGB : ColorModel::Grey, 0, maxval);
}

struct TupleType {
    const char* name;
    ColorModel model;
    int alphaChannels;
};

// Each accepted TUPLTYPE with its colour model and alpha count; DEPTH must equal the model's
// colour channels plus the alpha count.
constexpr TupleType kTupleTypes[] = {
    {"GRAYSCALE", ColorModel::Grey, 0}, {"GRAYSCALE_ALPHA", ColorModel::Grey, 1},
    {"RGB", ColorModel::RGB, 0},        {"RGB_ALPHA", ColorModel::RGB, 1},
    {"CMYK", ColorModel::CMYK, 0},      {"CMYK_ALPHA", ColorModel::CMYK, 1},
};

NetpbmLayout ReadPamHeader(HeaderReader& header, const std::string& path) {
    // The rest of the P7 line must be blank.
    if (!header.Line().empty()) throw ImageFileError::Problem(path, "invalid PAM header");
    int64_t width = -1, height = -1, depth = -1, maxval = -1;
    std::string tupleType;
    std::set<std::string> seen;
    for (;;) {
        const std::string line = header.Line();
        // Blank lines and comment lines are skipped wherever they appear before ENDHDR.
        if (line.empty() || line[0] == '#') continue;
        if (line == "ENDHDR") break;
        const size_t split = line.find_first_of(" \t");
        const std::string keyword = line.substr(0, split);
        // Which of two values would be meant cannot be told.
        if (keyword != "TUPLTYPE" && !seen.insert(keyword).second)
            throw ImageFileError::Problem(path, "PAM header gives " + Printable(keyword) + " twice");
        std::string value;
        // The line is trimmed, so a blank after the keyword is always followed by a non-blank
        // value; a keyword alone leaves value empty, which ParseNumber refuses.
        if (split != std::string::npos) value = line.substr(line.find_first_not_of(" \t", split));
        // TUPLTYPE is the only keyword allowed more than once, and its last value is kept.
        if (keyword == "WIDTH") width = header.ParseNumber(value, "width");
        else if (keyword == "HEIGHT") height = header.ParseNumber(value, "height");
        else if (keyword == "DEPTH") depth = header.ParseNumber(value, "depth");
        else if (keyword == "MAXVAL") maxval = header.ParseNumber(value, "maxval");
        else if (keyword == "TUPLTYPE") tupleType = value;
        else throw ImageFileError::Problem(path, "unknown PAM header line '" + Printable(line) + "'");
    }
    // -1 marks a field never given; ParseNumber returns no negative value, so this test catches
    // only missing fields.
    if (width < 0 || height < 0 || depth < 0 || maxval < 0)
        throw ImageFileError::Problem(path, "PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
    CheckMaxval(maxval, path);
    // Without TUPLTYPE, DEPTH 1 is taken as greyscale and 3 as RGB; no other depth can be told
    // apart.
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
        return IntegerLayout(NetpbmKind::PAM, width, height, type.model, type.alphaChannels, maxval);
    }
    throw ImageFileError::Problem(path, "unsupported PAM TUPLTYPE '" + Printable(tupleType) + "'");
}

NetpbmLayout ReadPfmHeader(HeaderReader& header, const std::string& path, bool rgb) {
    NetpbmLayout layout;
    layout.kind = NetpbmKind::PFM;
    layout.model = rgb ? ColorModel::RGB : ColorModel::Grey;
    layout.depth = 32;
    layout.maxval = 0;
    layout.width = header.Number("width");
    layout.height = header.Number("height");
    const std::string scaleText = header.Token("scale");
    char* end = nullptr;
    const double scale = std::strtod(scaleText.c_str(), &end);
    if (end == scaleText.c_str() || *end != '\0' || !std::isfinite(scale) || scale == 0.0)
        throw ImageFileError::Problem(path, "invalid PFM scale '" + Printable(scaleText) + "'");
    layout.swapFloats = (scale < 0) != HostIsLittleEndian();
    return layout;
}

}  // namespace

NetpbmLayout ReadNetpbmHeader(std::FILE* file, const std::string& path) {
    HeaderReader header(file, path);
    // Both bytes are read before checking, so a file shorter than two bytes is reported as
    // truncated rather than as not netpbm.
    const int first = header.Get();
    const int second = header.Get();
    if (first != 'P') throw ImageFileError::Problem(path, "not a netpbm file");
    // P1 to P4 get a message of their own; any other second byte, like a first byte other than
    // 'P', means the file is not netpbm.
    if (second >= '1' && second <= '4')
        throw ImageFileError::Problem(path, "plain and bitmap netpbm files (P1 to P4) are not supported");
    if (second == '5' || second == '6') return ReadPgmPpmHeader(header, path, second == '6');
    if (second == '7') return ReadPamHeader(header, path);
    if (second == 'f' || second == 'F') return ReadPfmHeader(header, path, second == 'F');
    throw ImageFileError::Problem(path, "not a netpbm file");
}

}  // namespace qhost
