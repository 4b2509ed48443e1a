// The edge between Carbon's dispatch and our code: every event handler,
// control action and Navigation Services callback runs its body through
// one of these, so that no exception unwinds through the platform.
#pragma once

#include "carbon_api.h"

// Runs body and answers its status; an exception answers failureStatus.
template <class Body>
OSStatus statusAtCallbackEdge(OSStatus failureStatus, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return failureStatus;
    }
}

// Runs body; an exception ends it there.
template <class Body>
void atCallbackEdge(Body body) noexcept {
    try {
        body();
    } catch (...) {
    }
}
