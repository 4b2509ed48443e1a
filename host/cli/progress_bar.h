// A progress bar on standard error, drawn only when it is a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace qcli {

class ProgressBar {
public:
    ProgressBar(std::string label, bool enabled);
    ~ProgressBar();
    void Update(int32_t done, int32_t total);
    void Finish();

private:
    std::string label_;
    bool enabled_;
    int lastPercent_ = -1;
    bool drawn_ = false;
};

// Whether standard error is a terminal.
bool StderrIsTerminal();

}  // namespace qcli
