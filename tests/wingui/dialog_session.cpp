/*
 * Runs the filter with its dialog on a background thread, while the test's thread watches and
 * checks that run. The constructor builds the document and host inside a shared State, then starts
 * a BackgroundCall. On that thread the call creates an owner window, hands it to the host and runs
 * the filter. Open waits for the dialog on that thread. The draw accessors read the draws the host
 * recorded, and PreviewShowsLastDraw compares the last one with pixels captured from the dialog.
 */
#include "dialog_session.h"

#include <atomic>

#include "plugin/descriptor_procs.h"
#include "plugin_module.h"
#include "winsupport/window_driver.h"
#include "winsupport/windowing_check.h"

namespace dialogtest {

namespace {

// The host's main window, made on the host's thread.
class OwnerWindow {
public:
    // The window belongs to whichever thread constructs it, so inside the background lambda it is
    // owned by the run's thread, the same thread that shows the dialog.
    OwnerWindow()
        : handle_(::CreateWindowExW(0, L"STATIC", L"Host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr)) {}
    ~OwnerWindow() {
        if (handle_ != nullptr) ::DestroyWindow(handle_);
    }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND handle() const { return handle_; }

private:
    HWND handle_;
};

qhost::HostSettings DialogHostSettings() {
    qhost::HostSettings settings;
    settings.displayOnDevice = true;
    return settings;
}

}  // namespace

// Red rises from 0 to 255 across the width, green from 0 to 255 down the height, and blue is
// (x+y)*7 wrapping mod 256. For example, with width 200, x=199 gives 199*255/199=255. A width of 1
// divides by 1 instead of 0, so red stays 0.
qhost::ImageBuffer GradientImage(int width, int height) {
    qhost::ImageBuffer image = qhost::MakeImageBuffer(width, height, 8, qhost::ColorModel::RGB);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            row[x * 3 + 1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            row[x * 3 + 2] = uint8_t((x + y) * 7);
        }
    }
    return image;
}

// Shared by the session and the background lambda through a shared_ptr the lambda captures by
// copy. owner and started are atomic because the run's thread writes them and the test's thread
// reads them.
struct DialogSession::State {
    qhost::Document doc;
    std::unique_ptr<qhost::FilterHost> host;
    qhost::RunOutcome outcome;
    std::atomic<HWND> owner{nullptr};
    std::atomic<std::chrono::steady_clock::time_point> started{};
};

DialogSession::DialogSession(const qhost::ImageBuffer& image, std::function<void(qhost::FilterHost&)> prepare,
                             bool keepDraws, const LoadedPlugin* module)
    : state_(std::make_shared<State>()) {
    // Any early return leaves call_ null, so Open returns null with why_ kept, and WaitForEnd and
    // ended answer false.
    const std::string noWindows = winsupport::WindowingUnavailableReason();
    if (!noWindows.empty()) {
        why_ = noWindows;
        return;
    }
    const LoadedPlugin& plugin = module != nullptr ? *module : ThePlugin();
    if (plugin.entry == nullptr) {
        why_ = plugin.error;
        return;
    }
    state_->doc = qhost::MakeDocument(qhost::ImageBuffer(image));
    state_->host = std::make_unique<qhost::FilterHost>(plugin.entry, DialogHostSettings());
    state_->host->KeepDeviceDraws(keepDraws);
    // An empty script with the display flag makes the run show the dialog. prepare runs next and
    // may replace this script, but it must set a displaying script again if a dialog is wanted.
    state_->host->SetScript(qhost::Descriptor{}, plugInDialogDisplay);
    if (prepare) prepare(*state_->host);
    // The order inside matters: the owner window exists before SetPlatformWindow, started is
    // stamped just before Run, and the owner window is destroyed only when the lambda returns
    // after Run.
    call_ = std::make_unique<winsupport::BackgroundCall>([state = state_] {
        OwnerWindow owner;
        state->owner = owner.handle();
        state->host->SetPlatformWindow(reinterpret_cast<intptr_t>(owner.handle()));
        state->started = std::chrono::steady_clock::now();
        state->outcome = state->host->Run(state->doc);
    });
}

DialogSession::~DialogSession() {
    // A dialog a failed test left open is cancelled so the run can end.
    if (call_ && !call_->finished() && dialog_ != nullptr) winsupport::PressKey(dialog_, VK_ESCAPE);
}

HWND DialogSession::Open() {
    if (!call_) return nullptr;
    winsupport::WindowQuery query;
    query.title = L"Quillantrix";
    query.className = L"#32770";
    query.threadId = call_->threadId();
    // Only top-level dialogs of the run's thread match. The predicate ends the wait early once the
    // run has finished without showing one.
    dialog_ = winsupport::WaitForTopLevelWindow(query, kWindowTimeout, [this] { return call_->finished(); });
    if (dialog_ == nullptr)
        why_ = call_->finished() ? "the run ended without showing the dialog"
                                 : "no dialog appeared within 30 s of starting the run";
    return dialog_;
}

bool DialogSession::WaitForEnd() { return call_ && call_->waitFor(kStepTimeout); }

bool DialogSession::ended() const { return call_ && call_->finished(); }

qhost::FilterHost& DialogSession::host() { return *state_->host; }

qhost::RunOutcome DialogSession::outcome() const { return state_->outcome; }

qhost::Document& DialogSession::document() { return state_->doc; }

HWND DialogSession::owner() const { return state_->owner; }

// Answers 0 when construction stopped before a host was made.
uint64_t DialogSession::drawCount() const { return state_->host ? state_->host->deviceDraws().count() : 0; }

std::chrono::steady_clock::time_point DialogSession::lastDrawEnded() const {
    return state_->host->deviceDraws().lastDrawEnded();
}

std::chrono::steady_clock::time_point DialogSession::runStarted() const { return state_->started; }

winsupport::Capture DialogSession::LastDraw() const {
    winsupport::Capture capture;
    const std::optional<qhost::DisplayCall> call = state_->host->deviceDraws().lastCall();
    const std::optional<qhost::ImageBuffer> frame = state_->host->deviceDraws().frame();
    if (!call || !frame) return capture;
    // srcRect gives the draw's size and dstRow/dstCol its place in the kept frame. For example,
    // srcRect (10,20)-(110,95) yields a 100x75 capture, and pixel (x,y) is copied from frame row
    // dstRow+y at byte (dstCol+x)*3.
    const VRect& r = call->srcRect;
    capture.width = r.right - r.left;
    capture.height = r.bottom - r.top;
    capture.rgb.resize(size_t(capture.width) * capture.height * 3);
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x)
            for (int c = 0; c < 3; ++c)
                capture.rgb[(size_t(y) * capture.width + x) * 3 + c] =
                    frame->row(call->dstRow + y)[(call->dstCol + x) * 3 + c];
    return capture;
}

bool DialogSession::PreviewShowsLastDraw(std::string* why) const {
    const std::optional<qhost::DisplayCall> call = state_->host->deviceDraws().lastCall();
    if (!call) {
        if (why) *why = "nothing was drawn";
        return false;
    }
    const winsupport::Capture expected = LastDraw();
    // The same rectangle, in the dialog's client coordinates, where the filter's draw landed.
    const RECT area{call->dstCol, call->dstRow, call->dstCol + expected.width, call->dstRow + expected.height};
    const winsupport::Capture shown = winsupport::CaptureClientArea(dialog_, area);
    if (shown.width != expected.width || shown.height != expected.height) {
        if (why) *why = "the preview area could not be read from the screen";
        return false;
    }
    // Stops at the first differing channel and reports its position and both values.
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (shown.pixel(x, y)[c] != expected.pixel(x, y)[c]) {
                    if (why)
                        *why = "the window shows " + std::to_string(shown.pixel(x, y)[c]) + " in channel " +
                               std::to_string(c) + " at " + std::to_string(x) + ", " + std::to_string(y) +
                               " of the preview, the filter drew " + std::to_string(expected.pixel(x, y)[c]);
                    return false;
                }
    return true;
}

void DialogSession::Screenshot(const std::string& name) const {
    if (dialog_ == nullptr) return;
    // Every control painted first: the dialog's thread paints only when
    // idle, and this makes it paint now, before the capture.
    ::RedrawWindow(dialog_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    winsupport::SavePng(winsupport::CaptureWindow(dialog_), name + ".png");
}

// Runs on the calling thread with a host using default settings, then unloads the plugin before
// the filtered image is returned.
qhost::ImageBuffer FilterWithoutDialog(const qhost::ImageBuffer& image, const qhost::Descriptor& script) {
    qhost::Document doc = qhost::MakeDocument(qhost::ImageBuffer(image));
    qhost::FilterHost host(ThePlugin().entry);
    host.SetScript(script, plugInDialogDontDisplay);
    host.Run(doc);
    host.Unload();
    return doc.image;
}

}  // namespace dialogtest
