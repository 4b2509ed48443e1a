/*
 * Hands a command id to the shared macOS table and answers its result.
 */
#include "dialog_command_bridge.h"

#include "../dialog_commands.h"

int32_t runDialogCommand(DialogWindow& window, uint32_t command) { return processDialogCommandMac(window, command); }
