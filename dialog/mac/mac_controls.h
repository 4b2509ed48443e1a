// Controls of the macOS dialog and About box, addressed by ControlID with
// the signature 'Qzvr'.
#pragma once

#include <boost/array.hpp>
#include <string>

#include "../../plugin/host_types.h"
#include "../../plugin/parameter_record.h"
#include "carbon_api.h"

constexpr OSType kControlSignature = 0x517a7672;  // 'Qzvr'

// The pairs' sliders and fields, filled from the pair table at load time.
extern const boost::array<ControlID, kParameterCount> controlID_GS;
extern const boost::array<ControlID, kParameterCount> controlID_GT;

// The About box's three static texts.
extern const ControlID textCID01;
extern const ControlID textCID02;
extern const ControlID textCID03;

ControlID controlIDFor(SInt32 id);
// The control, or null when the window has none with that id.
ControlRef findControl(WindowRef window, const ControlID& id);

// A control's bounds in window coordinates (empty when it is missing).
Rect getRectFromWindowItem(WindowRef window, ControlID id);
VRect getVRectFromWindowItem(WindowRef window, ControlID id);

// Text of an edit or static text control as UTF-8; the platform's status.
OSStatus setControlText(ControlRef control, const std::string& text);
std::string controlText(ControlRef control);
