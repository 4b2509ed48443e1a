// How the substitute host behaves. Each quirk of real image editors that
// the plug-in must survive is a named setting here.
#pragma once

#include <cstdint>

namespace qhost {

struct HostSettings {
    // Supply the big-document block with 32-bit rectangles. Off: the plug-in
    // must work with the 16-bit rectangles alone.
    bool bigDocumentData = true;
    // The tile size the host prefers (outTileWidth/outTileHeight).
    int16_t tileWidth = 256;
    int16_t tileHeight = 256;
    // Bytes added at the end of every row of a delivered tile, to check
    // that the plug-in steps rows by the row byte count.
    int32_t rowPadding = 0;
    // Memory the host offers in maxSpace at Prepare.
    int32_t maxSpace = 1 << 30;
    // Offer the basic suite (sSPBasic). Off: a host without suites.
    bool basicSuite = true;
    // Offer the scripting descriptor block and its procedures.
    bool descriptorProcs = true;
    // Keep the parameters handle and the data slot from one run to the
    // next, as image editors do. Off: every run starts with neither.
    bool keepHandlesBetweenRuns = true;
    // Keep the original pixels of every tile written back, so that a run
    // ending with an error leaves the document exactly as before. A caller
    // that discards the document on failure may turn this off to save the
    // memory of the journal.
    bool restoreOnFailure = true;
    // Hand the plug-in the document's own rows as the output tile when it
    // asks for every plane of an unmasked, unpadded document: its writes
    // land in place, with no copy out and none back. Off: every output
    // tile is a copy, written back at the next advanceState.
    bool directOutputTiles = true;
    // When the plug-in asks for the same rectangle and planes as input, at
    // full resolution, as it asks for as a direct output tile, hand it that
    // very memory as the input too: a filter that adjusts each pixel where
    // it lies then reads and writes the document's rows with no copy at
    // all. The input then shows the plug-in's own writes, so this suits
    // only filters that read each pixel before they write it. Off: the
    // input tile is a copy taken before the plug-in writes anything.
    bool sharedInputTiles = false;
    // Windows: displayPixels draws into the device context the plug-in
    // passes as its platform context (the paint context of its dialog),
    // as an image editor's does. Off: it draws into the off-screen frames
    // kept per context (display()), which is what headless runs and tests
    // read back.
    bool displayOnDevice = false;
};

}  // namespace qhost
