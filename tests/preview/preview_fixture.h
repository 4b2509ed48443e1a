// Helpers of the preview's tests: a host whose dialog runs a test body
// with a fresh preview, and an independent reference of what the preview
// must hold for a view of a document.
#pragma once

#include <functional>
#include <vector>

#include "host_fixture.h"
#include "plugin/parameter_record.h"
#include "preview/proxy_data.h"

// The allotted area the tests draw into, in window coordinates.
VRect AreaOf(int32_t width, int32_t height, int32_t top = 20, int32_t left = 30);

class PreviewTest : public PluginHostTest {
protected:
    // Runs body while the plug-in's dialog is open during Start on doc,
    // as the dialog would: the preview state starts clean (fit mode,
    // centred, no buffers, adjusted copy shown, updates allowed) with the
    // given allotted size and the colour-space tables made. Afterwards the
    // preview is torn down and the suite holders released, as closing the
    // dialog and unloading the module do.
    // The plug-in shows its dialog once per host (later starts remember
    // the answer), so each further call gets a fresh host with the same
    // settings, after the previous one's accounting has been checked.
    void InDialog(qhost::Document& doc, int32_t allotedWidth, int32_t allotedHeight,
                  const std::function<void()>& body);

private:
    int dialogsRun_ = 0;
};

// The sample of plane p at (y, x) of the document reduced by n (n = 1: the
// document itself), as the host delivers it: the mean of the n x n block,
// cut at the image's edges, rounded to nearest (halves up) for integers.
double ReducedSample(const qhost::Document& doc, int plane, int64_t y, int64_t x, int32_t n);

// The byte the preview shows for a sample value of the document's depth.
uint8_t ShownByte(const qhost::Document& doc, double sample);

// What the unadjusted copy must hold for the current level, offsets and
// allotted area, worked out from the document alone (planes one after the
// other, proxyWidth x proxyHeight each). Also checks that the preview's
// size is the one the level and area give.
std::vector<uint8_t> ExpectedUnadjusted(const qhost::Document& doc);

// The adjusted copy for an unadjusted copy of width x height per plane,
// with the engine prepared for values.
std::vector<uint8_t> ExpectedAdjusted(const std::vector<uint8_t>& unadjusted, int colourPlanes,
                                      size_t planeSize, const ParameterValues& values);

// The buffer's colour planes as a vector (empty for a null buffer).
std::vector<uint8_t> BufferBytes(const unsigned char* buffer, int colourPlanes);

// The frame's pixels of the rectangle at (row, col) of size rows x cols,
// as planes of red, then green, then blue (one plane for grey).
std::vector<uint8_t> FramePlanes(const qhost::ImageBuffer& frame, int32_t row, int32_t col,
                                 int32_t rows, int32_t cols, int colourPlanes);
