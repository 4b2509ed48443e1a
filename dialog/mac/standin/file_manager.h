// The data behind the stand-in's Apple event descriptors.
#pragma once

#include <string>

#include "Carbon.h"

namespace carbonstandin {

struct DescData {
    std::string path;
    bool coercible;  // false: no file system reference can be had from it
};

// A chooser's selection: a list holding one item.
AEDesc makeSelection(const std::string& path, bool coercible);

}  // namespace carbonstandin
