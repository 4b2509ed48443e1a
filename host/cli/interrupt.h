// Ctrl-C while a filter runs: the first one asks the filter to stop.
#pragma once

namespace qcli {

// Installs the handler for the lifetime of the object.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    bool interrupted() const;
};

}  // namespace qcli
