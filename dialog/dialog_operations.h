// The operations a platform layer calls, by the platform event that
// drives each. The layer implements DialogWindow (dialog_platform.h, with
// ProxyWindow of preview/proxy_window.h), translates each event into the
// operation listed, and carries out what the operation asks of the window
// or returns, each through guardedDialogCall (dialog_guard.h) so that no
// exception reaches the platform's dispatch. Coordinates: macOS pointer
// events global, Windows button and move events client, the Windows
// wheel screen.
//
// macOS (DoUI, WindowEventHandler, the pair and window handlers):
//   window created, command handler installed  openDialogMac
//   window shown                                dialogShownMac
//   after the modal loop, window disposed of    closeDialogMac (the answer)
//   command-process event                       processDialogCommandMac (its status)
//   slider live tracking, row i (handleGS0i)    handleGS
//   text-input event in field i (handleGT0i)    handleGT, after CallNextEventHandler
//   window bounds changing                      macProxyBoundsChanging
//   window bounds changed                       macProxyBoundsChanged
//   mouse down / dragged / wheel moved          macProxyMouseDown / macProxyMouseDragged /
//                                               macProxyMouseWheel (consumed or passed on)
//
// Windows (DissolveProc):
//   WM_INITDIALOG                               initDialogWin (answer 0)
//   WM_PAINT                                    winPaintProxy, then fill what it returns
//   WM_SYSCOLORCHANGE                           applyBitmapRule (answer 1)
//   WM_NOTIFY                                   processDialogNotifyWin (its answer)
//   WM_COMMAND                                  processDialogCommandWin (answer 1)
//   WM_SIZING / WM_SIZE                         winProxySizing / winProxySizeChanged
//   WM_LBUTTONDOWN / WM_MOUSEMOVE / WM_LBUTTONUP
//                                               winProxyButtonDown / winProxyMouseMove /
//                                               winProxyButtonUp
//   focus or capture lost, non-client button up, pointer left the window
//                                               winProxyDragEnds
//   WM_MOUSEWHEEL                               winProxyMouseWheel
//   dialog destroyed (however it ended)         dialogEnded
#pragma once

#include "../preview/proxy_interaction.h"
#include "control_table.h"
#include "dialog_commands.h"
#include "dialog_guard.h"
#include "dialog_lifecycle.h"
#include "dialog_platform.h"
#include "dialog_state.h"
#include "edit_sliders.h"
