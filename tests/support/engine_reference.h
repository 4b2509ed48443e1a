// The engine applied directly to a document's pixels, without the tiled
// driver or the host: the reference every filtered result must match.
#pragma once

#include "document/document.h"
#include "plugin/parameter_record.h"

namespace qhost {
class BufferSuite;
}

// Adjusts doc's colour planes in place with the given parameters, as the
// plug-in does for the document's mode (three planes, one plane, or none).
void ApplyEngineDirectly(qhost::Document& doc, const ParameterValues& values,
                         qhost::BufferSuite& buffers);

// Blends filtered into original through an 8-bit mask value, as the host
// does for a masked selection.
qhost::Document BlendThroughMask(const qhost::Document& original, const qhost::Document& filtered);
