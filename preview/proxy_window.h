// What the preview needs from the dialog window it lives in. Each platform
// layer implements this over its own window (a Carbon window on macOS, the
// dialog box on Windows); the preview's interaction logic calls it and does
// nothing else with the window. Calls marked with one build are never made
// on the other build and may keep their empty defaults there.
#pragma once

#include <cstdint>

#include "../plugin/host_types.h"

// The two builds of the plug-in. Their dialogs share the logic and differ
// in the rules stated where each operation is declared.
enum PlatformBuild { platformWindows, platformMac };

#if defined(_WIN32)
constexpr PlatformBuild kThisPlatformBuild = platformWindows;
#else
constexpr PlatformBuild kThisPlatformBuild = platformMac;
#endif

// Control ids, the same on both builds.
constexpr int16_t kDProxyControlID = 900;   // the control whose bounds are the allotted area
constexpr int16_t proxyShowOriginal = 901;  // the "Show Original" check box

struct ProxySize {
    int32_t width;
    int32_t height;
};

class ProxyWindow {
public:
    virtual ~ProxyWindow() = default;

    virtual PlatformBuild build() const = 0;

    // Bounds of control 900: in window coordinates on macOS, in client
    // coordinates on Windows.
    virtual VRect previewArea() = 0;
    // Moves and resizes control 900 (Windows: without repainting).
    virtual void setPreviewArea(const VRect& area) = 0;
    // Where the origin of previewArea's coordinates lies in global (macOS)
    // or screen (Windows) coordinates.
    virtual VPoint screenOrigin() = 0;

    // The window's size: its content area on macOS, its outer rectangle on
    // Windows.
    virtual ProxySize windowSize() = 0;

    // The value of check box 901: 0 or 1 (Windows: its check mark).
    virtual int32_t showOriginalValue() = 0;
    virtual void setShowOriginalValue(int32_t value) = 0;

    // --- macOS ---
    // Installs the window's bounds-changed and bounds-changing handlers and
    // its mouse-down, mouse-dragged and wheel handlers.
    virtual void installPreviewHandlers() {}
    // Sets the content size keeping its top-left; the platform delivers the
    // resulting bounds-changed event (macProxyBoundsChanged) before it
    // returns.
    virtual void setContentSize(ProxySize) {}
    // Constrains the window to the screen (it may be resized, delivering
    // bounds-changed, and moved) and centres it on the main screen.
    virtual void constrainToScreen() {}
    virtual void centreOnMainScreen() {}
    // Drawing into the window: switch the drawing port to the window, erase
    // parts of it, the context handed to the host's displayPixels, and
    // restoring the port and the arrow cursor.
    virtual void beginPreviewDrawing() {}
    virtual void eraseArea(const VRect&) {}
    virtual void* displayContext() { return nullptr; }
    virtual void endPreviewDrawing() {}

    // --- Windows ---
    virtual ProxySize clientSize() { return ProxySize{0, 0}; }
    virtual ProxySize screenSize() { return ProxySize{0, 0}; }
    // Moves the window to (left, top) with the given outer size; the
    // platform delivers the resulting size message (winProxySizeChanged)
    // before it returns.
    virtual void moveWindow(int32_t /*left*/, int32_t /*top*/, ProxySize) {}
    // Marks a client area for repainting, with or without erasing it first.
    virtual void invalidate(const VRect&, bool /*erase*/) {}
    // Gives the keyboard focus to control 900.
    virtual void focusPreview() {}
    // Asks for a notification when the pointer leaves the window.
    virtual void trackPointerLeave() {}
};
