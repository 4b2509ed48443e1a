// A log of every selector and callback of a run, one line each, for
// diagnosing a run. Off unless a sink is set.
#pragma once

#include <functional>
#include <string>

namespace qhost {

class Trace {
public:
    using Sink = std::function<void(const std::string&)>;
    void setSink(Sink sink) { sink_ = std::move(sink); }
    bool enabled() const { return bool(sink_); }
    void log(const std::string& line) const {
        if (sink_) sink_(line);
    }

private:
    Sink sink_;
};

}  // namespace qhost
