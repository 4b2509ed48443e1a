// The host's property suite: plug-ins read and set host properties by
// signature, key and index. Every set call is recorded, so that tests can
// see what the plug-in asked for (for example the watch-cursor suspension
// 'wtch'); a get call answers the value last set, if any.
#pragma once

#include <map>
#include <tuple>
#include <vector>

#include "plugin/host_suites.h"

namespace qhost {

// Answer of a get call for a property nobody has set.
constexpr OSErr kPropertyUndefined = -30901;

struct PropertySetCall {
    OSType signature;
    OSType key;
    int32_t index;
    intptr_t simpleValue;
    Handle complexValue;
};

class PropertySuite {
public:
    PropertySuite();
    ~PropertySuite();
    PropertySuite(const PropertySuite&) = delete;
    PropertySuite& operator=(const PropertySuite&) = delete;

    const PropertyProcs* procs() const { return &procs_; }
    PropertySuite* Activate();
    static void Restore(PropertySuite* previous);

    const std::vector<PropertySetCall>& setCalls() const { return setCalls_; }
    void clear();

private:
    using Key = std::tuple<OSType, OSType, int32_t>;
    static OSErr GetPropertyProc(OSType signature, OSType key, int32_t index,
                                 intptr_t* simpleProperty, Handle* complexProperty);
    static OSErr SetPropertyProc(OSType signature, OSType key, int32_t index,
                                 intptr_t simpleProperty, Handle complexProperty);

    PropertyProcs procs_;
    std::vector<PropertySetCall> setCalls_;
    std::map<Key, intptr_t> values_;
};

}  // namespace qhost
