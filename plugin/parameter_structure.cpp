/*
 * Builds a pointer view of gParams: the eight values, then the entireImage flag.
 */
#include "parameter_structure.h"

#include "parameter_record.h"
#include "plugin_globals.h"

parameterStructure::parameterStructure() = default;

parameterStructure::parameterStructure(const parameterStructure& other)
    : doubleParams(other.doubleParams), byteParams(other.byteParams) {}

parameterStructure::~parameterStructure() = default;

parameterStructure makeParamStructure() {
    parameterStructure p;
    // In index order, so doubleParams[i] points at the value of ParameterIndex i.
    for (int i = 0; i < kParameterCount; ++i) p.doubleParams.push_back(&gParams->values.at(i));
    p.byteParams.push_back(&gParams->entireImage);
    return p;
}
