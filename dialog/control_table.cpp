/*
 * Holds the ids, ranges and scales of the eight pairs by parameter row, and maps a slider or field
 * id back to its row by linear search.
 */
#include "control_table.h"

const ControlIDRow SldrGUI = {{21, 31, 41, 51, 61, 71, 81, 91}};
const ControlIDRow EditGUI = {{22, 32, 42, 52, 62, 72, 82, 92}};
const PositionRow SldrLowGUI = {{0, 0, 0, 0, 0, 100, 100, 100}};
const PositionRow SldrHighGUI = {{200, 300, 100, 300, 100, 10000, 10000, 10000}};
// A row's parameter runs from low/scale to high/scale: row 1 spans 0 to 300/10 = 30, and row 5
// spans 100/10000 = 0.01 to 1.
const ScaleRow SldrScaleGUI = {{100.0, 10.0, 100.0, 100.0, 100.0, 10000.0, 10000.0, 10000.0}};

int pairRowOfSlider(int32_t id) {
    // Ids are matched exactly, so a field id such as 22 answers -1 here.
    for (int row = 0; row < kParameterCount; ++row)
        if (SldrGUI.at(row) == id) return row;
    return -1;
}

int pairRowOfField(int32_t id) {
    for (int row = 0; row < kParameterCount; ++row)
        if (EditGUI.at(row) == id) return row;
    return -1;
}
