// The edge between a platform callback and the dialog's logic: nothing may
// unwind into the platform's event dispatch. A platform layer runs each
// operation through guardedDialogCall; an exception (a host suite that
// cannot be had, memory that cannot be had) stops here, the preview stops
// refreshing as after a host error, and the dialog stays usable: its
// controls go on editing the record.
#pragma once

#include <new>

#include "../plugin/host_result_codes.h"

// Stores code in the result slot unless it already holds an error.
void noteDialogFailure(OSErr code) noexcept;

// Runs operation and answers its result, or fallback when it threw.
template <typename Result, typename Operation>
Result guardedDialogCall(Result fallback, Operation&& operation) noexcept {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        noteDialogFailure(memFullErr);
    } catch (...) {
        noteDialogFailure(errPlugInHostInsufficient);
    }
    return fallback;
}

// The same for an operation that answers nothing.
template <typename Operation>
void guardedDialogCall(Operation&& operation) noexcept {
    guardedDialogCall(0, [&] {
        operation();
        return 0;
    });
}
