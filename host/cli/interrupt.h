// Stop signals: SIGINT (Ctrl-C), SIGTERM and SIGHUP, and Ctrl-C on Windows.
//
// A stop signal ends the process promptly at any stage of a run: the
// temporary files are removed (so every output is left as it was), one
// message goes to standard error and the exit code is kExitAborted. While a
// filter runs, the first signal only asks it to stop (the run then ends
// through its normal path, saving what the filter registered); a second one
// ends the process at once.
#pragma once

#include <string>

namespace qcli {

// Call first in main, before any thread starts.
void InstallStopSignals();

// The message (after "quillantrix: ") printed when a signal ends the run;
// "interrupted; nothing was written" until set.
void SetInterruptMessage(const std::string& message);

// While an object lives, the first stop signal is only recorded.
class CooperativeStop {
public:
    CooperativeStop();
    ~CooperativeStop();
    CooperativeStop(const CooperativeStop&) = delete;
    CooperativeStop& operator=(const CooperativeStop&) = delete;
    // Whether a stop signal came while the object lived.
    bool requested() const;
};

// A test hook: when QUILLANTRIX_PAUSE_AT names this stage, says
// "quillantrix: paused at <stage>" on standard error and waits for a stop
// signal, so that a test can signal the run at a known stage.
void PauseIfAsked(const char* stage);

}  // namespace qcli
