#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace qcli {

namespace {
std::atomic<bool> gInterrupted{false};
void (*gPreviousHandler)(int) = SIG_DFL;

extern "C" void OnInterrupt(int) { gInterrupted = true; }
}  // namespace

InterruptWatch::InterruptWatch() {
    gInterrupted = false;
    gPreviousHandler = std::signal(SIGINT, OnInterrupt);
}

InterruptWatch::~InterruptWatch() { std::signal(SIGINT, gPreviousHandler); }

bool InterruptWatch::interrupted() const { return gInterrupted; }

}  // namespace qcli
