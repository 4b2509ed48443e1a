// Whether a loaded filter is available for a document: its enable
// expression and its largest image size.
#pragma once

#include <string>

#include "document/document.h"
#include "module/property_list.h"

namespace qhost {

// Empty when the filter may run on the document; otherwise one line saying
// why not, naming the image's mode and depth.
std::string FilterUnavailableReason(const PluginProperties& properties, const Document& doc);

}  // namespace qhost
