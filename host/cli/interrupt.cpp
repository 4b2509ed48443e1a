#include "interrupt.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#else
#include <pthread.h>
#include <unistd.h>
#endif

#include "exit_codes.h"
#include "imagefile/image_temp_file.h"

namespace qcli {

namespace {

std::mutex gMutex;
std::string gMessage = "interrupted; nothing was written";
int gCooperative = 0;  // live CooperativeStop objects
std::atomic<bool> gRequested{false};

[[noreturn]] void StopNow() {
    qhost::RemoveTemporaryFilesForExit();
    std::string line;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // A progress bar may be drawn on the terminal's last line.
        line = std::string(isatty(2) ? "\n" : "") + "quillantrix: " + gMessage + "\n";
    }
    std::fflush(stderr);
#if defined(_WIN32)
    _write(2, line.data(), unsigned(line.size()));
#else
    (void)!write(2, line.data(), line.size());
#endif
    std::_Exit(kExitAborted);
}

void OnStopSignal() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gCooperative > 0 && !gRequested.exchange(true)) return;
    }
    StopNow();
}

#if defined(_WIN32)
// The C runtime calls this on a thread of its own, not in the middle of
// another: it may take locks.
extern "C" void OnCtrlC(int) {
    std::signal(SIGINT, OnCtrlC);
    OnStopSignal();
}
#endif

}  // namespace

void InstallStopSignals() {
#if defined(_WIN32)
    std::signal(SIGINT, OnCtrlC);
#else
    // The signals are blocked in every thread and taken by one of their
    // own, where stopping may take locks and remove files.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0) OnStopSignal();
        }
    }).detach();
#endif
}

void SetInterruptMessage(const std::string& message) {
    std::lock_guard<std::mutex> lock(gMutex);
    gMessage = message;
}

CooperativeStop::CooperativeStop() {
    std::lock_guard<std::mutex> lock(gMutex);
    ++gCooperative;
}

CooperativeStop::~CooperativeStop() {
    std::lock_guard<std::mutex> lock(gMutex);
    --gCooperative;
}

bool CooperativeStop::requested() const { return gRequested; }

void PauseIfAsked(const char* stage) {
    const char* wanted = std::getenv("QUILLANTRIX_PAUSE_AT");
    if (wanted == nullptr || std::strcmp(wanted, stage) != 0) return;
    std::fprintf(stderr, "quillantrix: paused at %s\n", stage);
    std::fflush(stderr);
    // Only a stop signal ends the wait, by ending the process.
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    never.wait(lock, [] { return false; });
}

}  // namespace qcli
