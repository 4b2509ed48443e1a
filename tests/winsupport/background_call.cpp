#include "background_call.h"

#include <condition_variable>
#include <mutex>

#include "window_driver.h"

namespace winsupport {

struct BackgroundCall::State {
    std::mutex mutex;
    std::condition_variable started;
    DWORD threadId = 0;
    bool done = false;
};

namespace {

BOOL CALLBACK PostClose(HWND window, LPARAM) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

constexpr std::chrono::milliseconds kGraceAfterClose{5000};

}  // namespace

BackgroundCall::BackgroundCall(std::function<void()> work) : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, work = std::move(work)] {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->threadId = ::GetCurrentThreadId();
        }
        state->started.notify_all();
        try {
            work();
        } catch (...) {
            // Nothing may escape a thread; the test sees the call return.
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
    });
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->started.wait(lock, [this] { return state_->threadId != 0; });
}

BackgroundCall::~BackgroundCall() {
    if (!waitFor(std::chrono::milliseconds(0))) {
        closeWindows();
        waitFor(kGraceAfterClose);
    }
    if (finished())
        thread_.join();
    else
        thread_.detach();
}

DWORD BackgroundCall::threadId() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->threadId;
}

bool BackgroundCall::finished() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->done;
}

bool BackgroundCall::waitFor(std::chrono::milliseconds timeout) {
    // Polled rather than waited on: the waiting thread keeps handling its
    // messages, which the call may be waiting for (its windows may be
    // owned by windows of the waiting thread).
    return WaitUntil([this] { return finished(); }, timeout);
}

void BackgroundCall::closeWindows() const {
    ::EnumThreadWindows(threadId(), PostClose, 0);
}

}  // namespace winsupport
