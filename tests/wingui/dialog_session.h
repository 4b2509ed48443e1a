// One run of the filter with its dialog, as an image editor runs it: the
// substitute host on a thread of its own, with a window of its own as the
// dialog's owner and displayPixels drawing into the dialog, while the test
// drives the dialog from the test's thread like a user.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/document.h"
#include "filter_host.h"
#include "image/image_buffer.h"
#include "winsupport/background_call.h"
#include "winsupport/screen_capture.h"

struct LoadedPlugin;

namespace dialogtest {

using namespace std::chrono_literals;
// Generous: the first window of a Wine process can take seconds to appear.
constexpr auto kWindowTimeout = 30s;
constexpr auto kStepTimeout = 10s;

// A small RGB 8-bit image with gradients in every channel.
qhost::ImageBuffer GradientImage(int width, int height);

class DialogSession {
public:
    // `prepare` runs on the host before the filter is started (registry
    // entries, a script, settings).
    // keepDraws: keep a copy of every draw (for PreviewShowsLastDraw and
    // LastDraw); off, draws are only counted and timed. module: the loaded
    // module to run (the built module when null).
    explicit DialogSession(const qhost::ImageBuffer& image,
                           std::function<void(qhost::FilterHost&)> prepare = {}, bool keepDraws = true,
                           const LoadedPlugin* module = nullptr);
    ~DialogSession();
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;

    // Waits for the dialog; null (with the reason in why()) when none came.
    HWND Open();
    HWND dialog() const { return dialog_; }
    const std::string& why() const { return why_; }

    // Waits for the run to return after the dialog closed.
    bool WaitForEnd();
    bool ended() const;
    // Valid once the run has ended.
    qhost::FilterHost& host();
    qhost::RunOutcome outcome() const;
    qhost::Document& document();
    // The window that owned the dialog.
    HWND owner() const;

    // Draws on the dialog so far (any thread), when the last one ended, and
    // when the run (and with it the filter's Start) was called.
    uint64_t drawCount() const;
    std::chrono::steady_clock::time_point lastDrawEnded() const;
    std::chrono::steady_clock::time_point runStarted() const;
    // True once the dialog shows in its preview exactly what the filter's
    // last draw handed to displayPixels; otherwise why not.
    bool PreviewShowsLastDraw(std::string* why = nullptr) const;
    // The last draw's pixels (what the filter handed to displayPixels).
    winsupport::Capture LastDraw() const;

    // Saves the dialog as it shows now as <name>.png in the build folder.
    void Screenshot(const std::string& name) const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<winsupport::BackgroundCall> call_;
    HWND dialog_ = nullptr;
    std::string why_;
};

// Runs the filter without a dialog on `image` with the given script and
// answers the filtered image.
qhost::ImageBuffer FilterWithoutDialog(const qhost::ImageBuffer& image, const qhost::Descriptor& script);

}  // namespace dialogtest
