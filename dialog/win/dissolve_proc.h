// The dialog procedure of DISSOLVEDIALOG, exported by the module with C
// linkage. On 64-bit Windows there is no standard-call decoration, so the
// exported name is plain "DissolveProc"; a 32-bit build would export it as
// "DissolveProc@16" unless its linker strips the decoration.
#pragma once

#include <windows.h>

extern "C" __declspec(dllexport) INT_PTR CALLBACK DissolveProc(HWND window, UINT message, WPARAM wParam,
                                                                LPARAM lParam);
