// What an exception stopped at a Carbon callback's edge leaves behind: the
// shared dialog's failure (dialog_guard.h), so that the preview stops
// refreshing as after a host error while the controls keep working. Kept
// apart from callback_edge.h because the shared header declares result
// codes under the names Carbon's headers use too.
#pragma once

// outOfMemory: the exception was std::bad_alloc.
void noteCallbackFailure(bool outOfMemory) noexcept;
