/*
 * Moves pixel tiles between the document and the plug-in's filter record. Advance first flushes
 * the previous output tile back into the document. It then validates the requested input, output
 * and mask rectangles and plane ranges, copies each into its own host buffer, and points the
 * record at those buffers. Input and output rows end in padding filled with a fixed byte, which
 * writeBack checks before merging, through the selection mask when there is one. With
 * restoreOnFailure set, each write-back first journals the pixels it will overwrite, and Undo
 * replays that journal newest first.
 */
#include "tile_exchange.h"

#include <algorithm>
#include <cstring>

#include "plugin/host_result_codes.h"

namespace qhost {

namespace {

// Fill byte for row padding. checkPadding reports any output row whose padding no longer holds it.
constexpr uint8_t kPaddingByte = 0xA5;

// 32-bit rectangles are used only when the record carries big-document data and the plug-in has
// set its 32-bit flag.
bool Using32Bit(const FilterRecord& r) {
    return r.bigDocumentData != nullptr && r.bigDocumentData->PluginUsing32BitCoordinates != 0;
}

VRect Widen(const Rect16& r) { return VRect{r.top, r.left, r.bottom, r.right}; }

template <class T>
void BlendSamples(T* orig, const T* filtered, int count, int m) {
    for (int i = 0; i < count; ++i) {
        int64_t o = orig[i], f = filtered[i];
        // Weighted by mask value m in 0..255, with +127 rounding to nearest. For example, o 100, f
        // 200, m 128 gives (100*127 + 200*128 + 127)/255 = 38427/255, which is 150.
        orig[i] = T((o * (255 - m) + f * m + 127) / 255);
    }
}

// Float samples blend linearly with weight m/255 and no rounding.
void BlendSamples(float* orig, const float* filtered, int count, int m) {
    float w = float(m) / 255.0f;
    for (int i = 0; i < count; ++i) orig[i] = orig[i] + (filtered[i] - orig[i]) * w;
}

}  // namespace

TileExchange::TileExchange(Document& doc, const HostSettings& settings, Accounting& accounting)
    : doc_(doc), settings_(settings), accounting_(accounting) {}

bool TileExchange::valid(const Request& r) const {
    // An empty request asks for nothing and always passes.
    if (r.empty()) return true;
    return r.rect.top >= 0 && r.rect.left >= 0 && r.rect.bottom <= doc_.height() &&
           r.rect.right <= doc_.width() && r.lo >= 0 && r.lo <= r.hi && r.hi < doc_.planes();
}

int32_t TileExchange::rowBytesFor(const Request& r) const {
    // For example, a request 10 pixels wide with planes() of 3, 2 bytes per sample and 4 padding
    // bytes gives 10*3*2 + 4 = 64.
    return (r.rect.right - r.rect.left) * r.planes() * doc_.bytesPerSample() + settings_.rowPadding;
}

void TileExchange::copyOut(const Request& r, std::vector<uint8_t>& buffer, int32_t rowBytes,
                           int32_t padding) const {
    const int bps = doc_.bytesPerSample();
    const int planes = doc_.planes();
    const int32_t rows = r.rect.bottom - r.rect.top;
    const int32_t cols = r.rect.right - r.rect.left;
    buffer.resize(size_t(rows) * size_t(rowBytes));
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src = doc_.image.pixels.data() + size_t(r.rect.top + y) * doc_.rowBytes() +
                             (size_t(r.rect.left) * planes + size_t(r.lo)) * bps;
        uint8_t* dst = buffer.data() + size_t(y) * size_t(rowBytes);
        // When the request spans every plane, a row's pixels are contiguous in both places and go
        // in one copy. Otherwise each pixel's planes starting at lo are copied one pixel at a
        // time.
        if (r.lo == 0 && r.hi == planes - 1) {
            std::memcpy(dst, src, size_t(cols) * planes * bps);
        } else {
            for (int32_t x = 0; x < cols; ++x)
                std::memcpy(dst + size_t(x) * r.planes() * bps, src + size_t(x) * planes * bps,
                            size_t(r.planes()) * bps);
        }
        // Fills the bytes past the used width of each row with the pattern checkPadding looks for.
        std::memset(dst + size_t(cols) * r.planes() * bps, kPaddingByte, size_t(padding));
    }
}

void TileExchange::journal(const Request& r) {
    JournalEntry e;
    e.region = r;
    // The stride equals the used width and the padding is 0, which gives a tight copy that Undo
    // reads back with the same stride.
    copyOut(r, e.original, (r.rect.right - r.rect.left) * r.planes() * doc_.bytesPerSample(), 0);
    journal_.push_back(std::move(e));
}

void TileExchange::checkPadding(const Request& r, const uint8_t* buffer, int32_t rowBytes) {
    // With no padding there is nothing to check.
    if (settings_.rowPadding == 0) return;
    const size_t used = size_t(r.rect.right - r.rect.left) * r.planes() * doc_.bytesPerSample();
    for (int32_t y = 0; y < r.rect.bottom - r.rect.top; ++y) {
        const uint8_t* pad = buffer + size_t(y) * size_t(rowBytes) + used;
        for (int32_t i = 0; i < settings_.rowPadding; ++i) {
            if (pad[i] != kPaddingByte) {
                accounting_.report("the plug-in wrote into the padding of output row " +
                                   std::to_string(r.rect.top + y));
                // Stops at the first damaged row, so a tile gets at most one report.
                return;
            }
        }
    }
}

void TileExchange::writeBack(const Request& r, const uint8_t* buffer, int32_t rowBytes) {
    checkPadding(r, buffer, rowBytes);
    // Journaling before the copy saves the pixels as they were before this tile landed.
    if (settings_.restoreOnFailure) journal(r);
    const int bps = doc_.bytesPerSample();
    const int planes = doc_.planes();
    const int n = r.planes();
    const bool masked = doc_.hasMask();
    for (int32_t y = r.rect.top; y < r.rect.bottom; ++y) {
        const uint8_t* src = buffer + size_t(y - r.rect.top) * size_t(rowBytes);
        uint8_t* row = doc_.image.pixels.data() + size_t(y) * doc_.rowBytes();
        // Unmasked rows that cover every plane go back in a single copy.
        if (!masked && n == planes) {
            std::memcpy(row + size_t(r.rect.left) * planes * bps, src,
                        size_t(r.rect.right - r.rect.left) * planes * bps);
            continue;
        }
        for (int32_t x = r.rect.left; x < r.rect.right; ++x) {
            uint8_t* dst = row + (size_t(x) * planes + size_t(r.lo)) * bps;
            const uint8_t* s = src + size_t(x - r.rect.left) * n * bps;
            // The mask has one byte per document pixel and a row stride equal to the width.
            // Without a mask, every pixel counts as fully selected (255).
            int m = masked ? doc_.selection->mask[size_t(y) * size_t(doc_.width()) + size_t(x)] : 255;
            if (m == 255) {
                std::memcpy(dst, s, size_t(n) * bps);
            } else if (bps == 1) {
                BlendSamples(dst, s, n, m);
            } else if (bps == 2) {
                // 16-bit and float samples pass through local arrays, since the document's byte
                // rows need not be aligned for those types. Eight entries suffice because Advance
                // rejects output tiles of more than eight planes.
                uint16_t o[8], f[8];
                std::memcpy(o, dst, size_t(n) * 2);
                std::memcpy(f, s, size_t(n) * 2);
                BlendSamples(o, f, n, m);
                std::memcpy(dst, o, size_t(n) * 2);
            } else {
                float o[8], f[8];
                std::memcpy(o, dst, size_t(n) * 4);
                std::memcpy(f, s, size_t(n) * 4);
                BlendSamples(o, f, n, m);
                std::memcpy(dst, o, size_t(n) * 4);
            }
        }
    }
}

void TileExchange::Flush(FilterRecord& record) {
    // Written back only if the plug-in still points outData at this buffer. If it moved the
    // pointer, the tile is dropped.
    if (!pendingOut_.empty() && record.outData == out_.data() && !out_.empty())
        writeBack(pendingOut_, out_.data(), pendingOutRowBytes_);
    // Clearing the pending request makes a second Flush do nothing.
    pendingOut_ = Request{};
}

OSErr TileExchange::Advance(FilterRecord& record) {
    // Flushing first puts the previous output tile into the document before the next input is
    // copied. An input tile that overlaps it therefore sees filtered pixels.
    Flush(record);
    const bool big = Using32Bit(record);
    Request in{big ? record.bigDocumentData->inRect32 : Widen(record.inRect), record.inLoPlane,
               record.inHiPlane};
    Request out{big ? record.bigDocumentData->outRect32 : Widen(record.outRect), record.outLoPlane,
                record.outHiPlane};
    VRect maskRect = big ? record.bigDocumentData->maskRect32 : Widen(record.maskRect);
    if (!valid(in) || !valid(out)) return filterBadParameters;
    // The blend works on at most eight samples of a pixel at a time.
    if (!out.empty() && out.planes() > 8) return filterBadParameters;

    // Cleared first, so a pointer whose request is empty stays null.
    record.inData = nullptr;
    record.outData = nullptr;
    record.maskData = nullptr;
    if (!in.empty()) {
        record.inRowBytes = rowBytesFor(in);
        copyOut(in, in_, record.inRowBytes, settings_.rowPadding);
        record.inData = in_.data();
    }
    if (!out.empty()) {
        record.outRowBytes = rowBytesFor(out);
        copyOut(out, out_, record.outRowBytes, settings_.rowPadding);
        record.outData = out_.data();
        // Remembered so the next Flush or Advance can merge this tile back.
        pendingOut_ = out;
        pendingOutRowBytes_ = record.outRowBytes;
    }
    Request m{maskRect, 0, 0};
    if (doc_.hasMask() && record.haveMask && !m.empty()) {
        // valid does not check the mask rectangle, so its bounds are checked here. The mask is one
        // byte per pixel, so maskRowBytes equals its width.
        if (m.rect.top < 0 || m.rect.left < 0 || m.rect.bottom > doc_.height() ||
            m.rect.right > doc_.width())
            return filterBadParameters;
        const int32_t cols = m.rect.right - m.rect.left;
        record.maskRowBytes = cols;
        mask_.resize(size_t(cols) * size_t(m.rect.bottom - m.rect.top));
        for (int32_t y = m.rect.top; y < m.rect.bottom; ++y)
            std::memcpy(mask_.data() + size_t(y - m.rect.top) * size_t(cols),
                        doc_.selection->mask.data() + size_t(y) * size_t(doc_.width()) + size_t(m.rect.left),
                        size_t(cols));
        record.maskData = mask_.data();
    }
    // Counts only calls that delivered an input or output tile.
    if (!in.empty() || !out.empty()) ++tilesDelivered_;
    return noErr;
}

void TileExchange::Undo() {
    const int bps = doc_.bytesPerSample();
    const int planes = doc_.planes();
    // Newest first, so where regions overlap, the oldest saved pixels are written last and win.
    for (auto e = journal_.rbegin(); e != journal_.rend(); ++e) {
        const Request& r = e->region;
        const size_t rowBytes = size_t(r.rect.right - r.rect.left) * r.planes() * bps;
        for (int32_t y = r.rect.top; y < r.rect.bottom; ++y) {
            const uint8_t* src = e->original.data() + size_t(y - r.rect.top) * rowBytes;
            uint8_t* row = doc_.image.pixels.data() + size_t(y) * doc_.rowBytes();
            for (int32_t x = r.rect.left; x < r.rect.right; ++x)
                std::memcpy(row + (size_t(x) * planes + size_t(r.lo)) * bps,
                            src + size_t(x - r.rect.left) * r.planes() * bps,
                            size_t(r.planes()) * bps);
        }
    }
    // Cleared so a second Undo does nothing.
    journal_.clear();
}

}  // namespace qhost
