// libtiff reports problems through callbacks that print to standard error by
// default. A TiffSession silences them, collects the first error message of
// its file, and opens the file with handlers bound to that collection. A
// session may outlive the call that opened its file (a reader or writer of
// rows keeps it between calls, perhaps on another thread): the few
// messages libtiff sends to its global handlers reach it while an Active
// scope of it is open on the calling thread.
#pragma once

#include <memory>
#include <string>

#include <tiffio.h>

#include "imagefile/image_error.h"

namespace qhost {

struct TiffCloser {
    void operator()(TIFF* tif) const { if (tif) TIFFClose(tif); }
};
using UniqueTiff = std::unique_ptr<TIFF, TiffCloser>;

class TiffSession {
public:
    explicit TiffSession(std::string displayName);
    TiffSession(const TiffSession&) = delete;
    TiffSession& operator=(const TiffSession&) = delete;

    // TIFFOpenExt with this session's handlers; null on failure.
    UniqueTiff Open(const std::string& path, const char* mode);

    const std::string& firstError() const { return firstError_; }
    // "'name': <first libtiff error>", or "'name': fallback" when libtiff
    // said nothing.
    ImageFileError Failure(const std::string& fallback) const;

    void Record(const char* module, const char* format, va_list args);

    // The calling thread's current session for as long as it lives.
    class Active {
    public:
        explicit Active(TiffSession& session);
        ~Active();
        Active(const Active&) = delete;
        Active& operator=(const Active&) = delete;

    private:
        TiffSession* outer_;
    };

private:
    std::string displayName_;
    std::string openedPath_;
    std::string firstError_;
};

}  // namespace qhost
