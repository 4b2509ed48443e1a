/*
 * Makes a named window from the nib in the bundle. The nib reference is released once the window
 * has been made or has failed, and the window is kept.
 */
#include "mac_resources.h"

const unsigned char kCantGetNibRefMessage[] = "\x0D" "CantGetNibRef";

WindowRef createWindowFromOurNib(CFStringRef windowName) {
    IBNibRef nib = nullptr;
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR("Quillantrix2"));
    if (CreateNibReferenceWithCFBundle(bundle, CFSTR("ZendleGUI"), &nib) != noErr || nib == nullptr) return nullptr;
    WindowRef window = nullptr;
    const OSStatus status = CreateWindowFromNib(nib, windowName, &window);
    DisposeNibReference(nib);
    return status == noErr ? window : nullptr;
}
