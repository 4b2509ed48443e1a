// The edge between Carbon's dispatch and our code: every event handler,
// control action and Navigation Services callback runs its body through
// one of these, so that no exception unwinds through the platform. An
// exception stopped here is noted as the dialog's failure.
#pragma once

#include <new>

#include "callback_failure.h"
#include "carbon_api.h"

// Runs body and answers its status; an exception answers failureStatus.
template <class Body>
OSStatus statusAtCallbackEdge(OSStatus failureStatus, Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        noteCallbackFailure(true);
    } catch (...) {
        noteCallbackFailure(false);
    }
    return failureStatus;
}

// Runs body; an exception ends it there.
template <class Body>
void atCallbackEdge(Body body) noexcept {
    statusAtCallbackEdge(noErr, [&]() -> OSStatus {
        body();
        return noErr;
    });
}
