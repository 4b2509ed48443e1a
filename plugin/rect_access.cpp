/*
 * Gives the rest of the plug-in one 32-bit rectangle type for the host's filter, input, output and
 * mask rectangles. The 32-bit fields are read and written directly when the plug-in is flagged as
 * using 32-bit coordinates. Otherwise the 16-bit fields are widened on read and narrowed on write.
 */
#include "rect_access.h"

#include "plugin_globals.h"

// Both conditions are needed, because without big-document data there are no 32-bit fields to use.
static bool Using32BitRects() {
    return gFilterRecord->bigDocumentData != nullptr &&
           gFilterRecord->bigDocumentData->PluginUsing32BitCoordinates != 0;
}

static VRect Widen(const Rect16& r) { return VRect{r.top, r.left, r.bottom, r.right}; }

// Each coordinate is converted to int16_t, so only values in -32768..32767 are kept unchanged.
static Rect16 Narrow(const VRect& r) {
    return Rect16{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

VRect GetFilterRect() {
    return Using32BitRects() ? gFilterRecord->bigDocumentData->filterRect32
                             : Widen(gFilterRecord->filterRect);
}

VRect GetInRect() {
    return Using32BitRects() ? gFilterRecord->bigDocumentData->inRect32
                             : Widen(gFilterRecord->inRect);
}

VRect GetOutRect() {
    return Using32BitRects() ? gFilterRecord->bigDocumentData->outRect32
                             : Widen(gFilterRecord->outRect);
}

// Only the copy in use is written; the other stays as the host set it.
void SetInRect(VRect rect) {
    if (Using32BitRects())
        gFilterRecord->bigDocumentData->inRect32 = rect;
    else
        gFilterRecord->inRect = Narrow(rect);
}

void SetOutRect(VRect rect) {
    if (Using32BitRects())
        gFilterRecord->bigDocumentData->outRect32 = rect;
    else
        gFilterRecord->outRect = Narrow(rect);
}

void SetMaskRect(VRect rect) {
    if (Using32BitRects())
        gFilterRecord->bigDocumentData->maskRect32 = rect;
    else
        gFilterRecord->maskRect = Narrow(rect);
}

void ScaleRect(VRect& rect, int16_t numerator, int16_t denominator) {
    if (denominator == 0) return;
    // Computed in 64 bits so that no intermediate product overflows; the
    // quotient is kept in full 32 bits rather than cut to 16.
    auto scale = [&](int32_t c) {
        // Example: with numerator 1 and denominator 3, a coordinate of 1000 becomes 333 and -1000
        // becomes -333, because the division truncates toward zero.
        return int32_t(int64_t(c) * numerator / denominator);
    };
    rect.top = scale(rect.top);
    rect.left = scale(rect.left);
    rect.bottom = scale(rect.bottom);
    rect.right = scale(rect.right);
}
