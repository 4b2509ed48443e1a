/*
 * Computes reference results by running the engine's per-pixel enhancement over a whole in-memory
 * document, and blends two documents through a selection mask. ApplyEngineDirectly installs a
 * temporary FilterRecord and parameter record as globals and activates the given buffer suite. It
 * then builds the colour-space tables, derives the internal parameters and runs Apply for the
 * document's depth. Afterwards it undoes each step in reverse order. Samples are read and written
 * with memcpy, so pixel bytes need no alignment for their type.
 */
#include "engine_reference.h"

#include <cstring>

#include "suites/buffer_suite.h"
#include "engine/color_luts.h"
#include "engine/enhance_pixel.h"
#include "engine/internal_params.h"
#include "plugin/filter_record.h"
#include "plugin/image_modes.h"
#include "plugin/plugin_globals.h"

namespace {

template <class T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// With three or more colour planes, the first three samples of each pixel are enhanced together.
// With one plane, the value is passed as all three and only the first result is kept. Any other
// count, such as zero or two, leaves the pixels unchanged.
template <class T, void (*Enhance)(T&, T&, T&)>
void Apply(qhost::Document& doc, int colourPlanes) {
    const size_t pixels = size_t(doc.width()) * size_t(doc.height());
    // The stride spans every plane of doc.planes(), but only the leading one or three samples of
    // each pixel are touched.
    const size_t stride = size_t(doc.planes()) * sizeof(T);
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* p = doc.image.pixels.data() + i * stride;
        if (colourPlanes >= 3) {
            T r = Load<T>(p), g = Load<T>(p + sizeof(T)), b = Load<T>(p + 2 * sizeof(T));
            Enhance(r, g, b);
            Store(p, r);
            Store(p + sizeof(T), g);
            Store(p + 2 * sizeof(T), b);
        } else if (colourPlanes == 1) {
            T v = Load<T>(p), g = v, b = v;
            Enhance(v, g, b);
            Store(p, v);
        }
    }
}

}  // namespace

void ApplyEngineDirectly(qhost::Document& doc, const ParameterValues& values,
                         qhost::BufferSuite& buffers) {
    FilterRecord record{};
    record.imageMode = doc.mode;
    record.bufferProcs = buffers.procs();
    parameterRecord params{};
    params.values = values;
    FilterRecord* savedRecord = gFilterRecord;
    parameterRecord* savedParams = gParams;
    gFilterRecord = &record;
    gParams = &params;
    qhost::BufferSuite* previous = buffers.Activate();
    createColorspaceLUTs();
    calcInternalFilterParams();
    // This count of colour planes chooses the branch Apply takes.
    const int planes = CSPlanesFromMode(doc.mode, 0);
    // Any other depth leaves the pixels unchanged, though the tables are still built and released.
    switch (doc.depth()) {
        case 8: Apply<unsigned char, enhancePixelUint8>(doc, planes); break;
        case 16: Apply<unsigned short, enhancePixelUint16>(doc, planes); break;
        case 32: Apply<float, enhancePixelFloat>(doc, planes); break;
    }
    deleteColorspaceLUTs();
    // Restoring the suite that Activate returned puts back whatever was active before, just as the
    // saved globals are put back after it.
    qhost::BufferSuite::Restore(previous);
    gFilterRecord = savedRecord;
    gParams = savedParams;
}

// original.selection must hold one mask byte per pixel. The result starts as a copy of original,
// so only the blended samples differ from it.
qhost::Document BlendThroughMask(const qhost::Document& original, const qhost::Document& filtered) {
    qhost::Document out = original;
    const size_t pixels = size_t(original.width()) * size_t(original.height());
    const int planes = original.planes();
    // Only the first three samples are blended for three or more colour planes, or only the first
    // sample otherwise. Alpha and other planes keep the original's values.
    const int colour = CSPlanesFromMode(original.mode, 0) >= 3 ? 3 : 1;
    for (size_t i = 0; i < pixels; ++i) {
        const int m = original.selection->mask[i];
        for (int c = 0; c < colour; ++c) {
            const size_t s = i * size_t(planes) + size_t(c);
            uint8_t* o = out.image.pixels.data();
            const uint8_t* f = filtered.image.pixels.data();
            if (original.depth() == 8) {
                // Rounds to nearest: o = 100, f = 200, m = 128 gives (12700 + 25600 + 127) / 255 =
                // 150. A mask of 0 keeps o and 255 takes f.
                o[s] = uint8_t((o[s] * (255 - m) + f[s] * m + 127) / 255);
            } else if (original.depth() == 16) {
                int64_t a = Load<uint16_t>(o + 2 * s), b = Load<uint16_t>(f + 2 * s);
                Store(o + 2 * s, uint16_t((a * (255 - m) + b * m + 127) / 255));
            } else {
                float a = Load<float>(o + 4 * s), b = Load<float>(f + 4 * s);
                // Float samples are interpolated by m/255 with no rounding step.
                Store(o + 4 * s, a + (b - a) * (float(m) / 255.0f));
            }
        }
    }
    return out;
}
