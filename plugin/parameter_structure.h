// A view of the live parameter record as pointers: eight to the values and
// one to the entireImage flag. It owns the vectors, never the values.
#pragma once

#include <vector>

#include "host_types.h"

class parameterStructure {
public:
    parameterStructure();
    parameterStructure(const parameterStructure& other);
    ~parameterStructure();
    parameterStructure& operator=(const parameterStructure& other) = default;

    std::vector<double*> doubleParams;
    std::vector<Boolean*> byteParams;
};

// Filled from gParams; valid only while the handles are locked.
parameterStructure makeParamStructure();
