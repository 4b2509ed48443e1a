// Runs one call on a thread of its own, so that the test's thread stays
// free to find and drive the modal windows the call opens (a modal window
// runs its message loop on the thread that opened it).
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace winsupport {

class BackgroundCall {
public:
    // Starts `work` at once. Whatever `work` touches must stay valid until
    // it returns: own it inside `work` (for example through a shared
    // pointer), since a call that never returns is left behind (below).
    explicit BackgroundCall(std::function<void()> work);
    // Waits for the call. A call still running is given a chance to end:
    // its thread's windows are asked to close; if it still does not return,
    // its thread is left to run on so that the test program can report and
    // exit instead of hanging.
    ~BackgroundCall();
    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

    DWORD threadId() const;
    bool finished() const;
    // True once the call has returned; false after `timeout`. Handles the
    // waiting thread's messages meanwhile (see WaitUntil).
    bool waitFor(std::chrono::milliseconds timeout);
    // Posts WM_CLOSE to every top-level window of the call's thread.
    void closeWindows() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace winsupport
