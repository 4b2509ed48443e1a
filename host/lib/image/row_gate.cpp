/*
 * Lets a producer thread publish how many leading rows are final while a consumer blocks until
 * enough are. One mutex guards both the count and the abandoned flag; each change notifies all
 * waiters after the lock is released.
 */
#include "image/row_gate.h"

namespace qhost {

void RowGate::Publish(int32_t rows) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (rows <= published_) return;
        published_ = rows;
    }
    changed_.notify_all();
}

void RowGate::Abandon() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
}

void RowGate::WaitFor(int32_t rows) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is rechecked after every wake, so spurious wakeups and smaller counts keep
    // waiting.
    changed_.wait(lock, [&] { return abandoned_ || published_ >= rows; });
    if (abandoned_) throw RowsAbandoned();
}

int32_t RowGate::published() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return published_;
}

bool RowGate::abandoned() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return abandoned_;
}

}  // namespace qhost
