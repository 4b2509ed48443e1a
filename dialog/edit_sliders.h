// The eight slider/field pairs: filling them from the parameter record and
// writing the record when the user moves a slider or types into a field.
// The record is the only store of a value; a field shows the text of its
// value unless the user typed it.
#pragma once

#include <boost/array.hpp>
#include <cstdint>

#include "../plugin/parameter_record.h"
#include "dialog_platform.h"

// macOS: the current window's pair handlers are not installed yet. True
// for a new window, cleared at the end of its first fill.
extern bool handlersNotInstalledYet;

// Windows: the slider position last seen or set, per row, and the two
// guards that keep each half of a pair from answering the program's own
// change of the other half.
extern boost::array<int32_t, kParameterCount> lastSliderPos;
extern bool sliderEventsEnabled;
extern bool textEventsEnabled;

// Fills row's pair from value: range, position (value x scale + 0.5,
// pinned) and text; macOS installs the row's handlers on the first fill of
// a window, Windows fills the text first and remembers the position the
// slider took. Answers the status of setting the field's text.
int32_t initEditSlider(DialogWindow& window, int row, double value);

// Fills all eight pairs from the record in row order; macOS then clears
// handlersNotInstalledYet, Windows sets the Entire image check box from
// the record's flag.
void initAllEditSliders(DialogWindow& window);

// Windows: initAllEditSliders with allowProxyUpdate false, so that the
// notifications the fill causes are ignored; the flag is restored after.
void refillEditSlidersWin(DialogWindow& window);

// macOS: a slider moved (the live-tracking action of row's slider,
// handleGS01 ... handleGS08): parameter = position / scale, the field
// shows it, the preview is refreshed.
void processSlider(DialogWindow& window, int16_t sliderID, double scale, int16_t fieldID, double& parameter);
void handleGS(DialogWindow& window, int row);

// macOS: a key was typed into a field (handleGT01 ... handleGT08).
// nextHandlerStatus is what passing the event on first answered (the
// field has applied the key); a non-zero status ends the handling with
// it. Otherwise parameter = the field's number as typed (0 for no
// number), the slider goes to value x scale truncated (pinned), the
// preview is refreshed, and 0 is answered.
int32_t processEditText(DialogWindow& window, int32_t nextHandlerStatus, int16_t fieldID, int16_t sliderID,
                        double scale, double& parameter);
int32_t handleGT(DialogWindow& window, int row, int32_t nextHandlerStatus);

// Windows: a notification from one of the eight sliders (any code). Acts
// when the position differs from lastSliderPos and both the slider guard
// and allowProxyUpdate allow it. True when the id was a slider's.
bool winSliderNotification(DialogWindow& window, int32_t sliderID);

// Windows: the change notification code of an edit field.
constexpr int32_t kEditChangeNotification = 0x300;
// Windows: a command from one of the eight fields. Acts on
// kEditChangeNotification when both the text guard and allowProxyUpdate
// allow it: the parameter from FetchDoubleOrDefault (the row's default
// for unreadable text), the slider to value x scale + 0.5 (pinned), the
// preview refreshed. True when the id was a field's.
bool winFieldNotification(DialogWindow& window, int32_t fieldID, int32_t code);
