// The shared command table, reached from files that include Carbon: the
// table's header declares the platform's command ids and not-handled
// status under the names Carbon's headers use too, so the two never meet
// in one file.
#pragma once

#include <cstdint>

class DialogWindow;

// A command-process event's command id: the shared macOS command table.
int32_t runDialogCommand(DialogWindow& window, uint32_t command);
