#include "imagefile/image_tiff_session.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <cstdio>
#include <mutex>

#include "imagefile/image_temp_file.h"

namespace qhost {

namespace {

// The session of the calling thread, for the few libtiff messages that go
// to the global handlers rather than to the file's own.
thread_local TiffSession* tCurrentSession = nullptr;

int HandleFileError(TIFF*, void* session, const char* module, const char* format, va_list args) {
    static_cast<TiffSession*>(session)->Record(module, format, args);
    return 1;  // handled: do not pass on to the global handlers
}

int IgnoreFileWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void HandleGlobalError(thandle_t, const char* module, const char* format, va_list args) {
    if (tCurrentSession) tCurrentSession->Record(module, format, args);
}

void IgnoreGlobalWarning(thandle_t, const char*, const char*, va_list) {}

void SilenceLibtiff() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandlerExt(HandleGlobalError);
        TIFFSetWarningHandlerExt(IgnoreGlobalWarning);
    });
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

TiffSession::TiffSession(std::string displayName) : displayName_(std::move(displayName)) { SilenceLibtiff(); }

TiffSession::Active::Active(TiffSession& session) : outer_(tCurrentSession) { tCurrentSession = &session; }

TiffSession::Active::~Active() { tCurrentSession = outer_; }

UniqueTiff TiffSession::Open(const std::string& path, const char* mode) {
    openedPath_ = path;
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) return UniqueTiff();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), HandleFileError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreFileWarning, nullptr);
    if (std::strchr(mode, 'r') == nullptr) {
        // Opening to write creates the file.
        const std::unique_lock<std::mutex> hold = HoldWhileCreating(path);
        return UniqueTiff(TIFFOpenExt(path.c_str(), mode, options.get()));
    }
    return UniqueTiff(TIFFOpenExt(path.c_str(), mode, options.get()));
}

void TiffSession::Record(const char*, const char* format, va_list args) {
    // The system's reason for a failed write (a full disk), which libtiff
    // does not put in its message.
    const int systemError = errno;
    if (!firstError_.empty()) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    for (char* c = text; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20) *c = ' ';
    firstError_ = text;
    // Messages about the file often start with its name; ours does too.
    const std::string prefix = openedPath_ + ": ";
    if (!openedPath_.empty() && firstError_.compare(0, prefix.size(), prefix) == 0)
        firstError_.erase(0, prefix.size());
    if (firstError_.empty()) firstError_ = "libtiff error";
    const bool writeFailed = firstError_.find("rite error") != std::string::npos ||
                             firstError_.find("rror writing") != std::string::npos;
    if (writeFailed && systemError != 0) firstError_ += std::string(": ") + std::strerror(systemError);
}

ImageFileError TiffSession::Failure(const std::string& fallback) const {
    return ImageFileError::Problem(displayName_, firstError_.empty() ? fallback : firstError_);
}

}  // namespace qhost
