// Rows of an image made final one band after another while another thread
// writes them out. The producer publishes how many leading rows are final;
// the consumer waits for the rows it needs next. Either side can give up:
// Abandon wakes a waiting consumer, which then throws RowsAbandoned.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>

namespace qhost {

struct RowsAbandoned : std::exception {
    const char* what() const noexcept override { return "the rows being written were abandoned"; }
};

class RowGate {
public:
    // Rows 0 .. rows - 1 are final. The count only grows: a smaller one
    // than before is ignored.
    void Publish(int32_t rows);
    // The consumer is to stop: waiting now, or later, throws RowsAbandoned.
    void Abandon();
    // Returns once rows 0 .. rows - 1 are final; throws RowsAbandoned when
    // the gate is abandoned first.
    void WaitFor(int32_t rows) const;

    int32_t published() const;
    bool abandoned() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int32_t published_ = 0;
    bool abandoned_ = false;
};

}  // namespace qhost
