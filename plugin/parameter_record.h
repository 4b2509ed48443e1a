// The parameter record kept in the host's parameters handle, the data
// record kept in the host's data slot, and the defaults table.
#pragma once

#include <boost/array.hpp>
#include <cstddef>

#include "host_types.h"

// Indices of the eight values; this order holds everywhere (record,
// defaults, dialog tables, descriptors, settings file).
enum ParameterIndex {
    kBrightness = 0,
    kContrast = 1,
    kBrightAdjust = 2,
    kSaturation = 3,
    kLuminanceComp = 4,
    kRLumaCoef = 5,
    kGLumaCoef = 6,
    kBLumaCoef = 7,
    kParameterCount = 8
};

typedef boost::array<double, kParameterCount> ParameterValues;

struct parameterRecord {
    Boolean entireImage;     // "Entire image": filter ignoring the selection
    ParameterValues values;  // read with .at(): an index of 8 or more throws
};

// Defaults of the eight values, in index order.
extern const ParameterValues DefaultGUI;

struct dataRecord {
    char reserved[20];
    Boolean promptForParameters;  // show the dialog when no descriptor comes
    BufferID lutBufferID;         // reserved; never allocated
    float* lutBuffer;             // reserved; never allocated
};

// The data handle is asked for with the record's real size; hosts written
// for 32-bit plug-ins expect at least 32 bytes.
constexpr int32_t kDataHandleSize =
    sizeof(dataRecord) < 32 ? 32 : int32_t(sizeof(dataRecord));
static_assert(sizeof(dataRecord) <= size_t(kDataHandleSize),
              "the data handle must hold the whole data record");
static_assert(offsetof(dataRecord, promptForParameters) == 20,
              "20 reserved bytes precede the prompt flag");
