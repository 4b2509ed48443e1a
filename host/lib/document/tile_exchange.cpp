/*
 * Carries tiles between the document and the plug-in during advanceState. Advance first writes
 * back the tile the plug-in was last given, then checks the new request, has the row store and any
 * mask rows make the covered rows ready, and fills the record's inData, outData and maskData,
 * either from copies in in_, out_ and mask_ or by pointing outData straight into the document's
 * rows. A copied output tile stays pending in pendingOut_ until the next Advance or Flush blends
 * it back through the mask. Every write to the document is journalled first when restoreOnFailure
 * is set, so Undo can replay the originals.
 */
#include "document/tile_exchange.h"

#include <algorithm>
#include <cstring>

#include "plugin/host_result_codes.h"

namespace qhost {

// Advance returns this when Prepare on the row store or the mask rows gives a reason; the reason
// is kept in problem_.
const OSErr TileExchange::kRowsUnavailable = ioErr;

namespace {

// Written after each row of a copied tile and checked on write-back to tell whether the plug-in
// wrote past its row's samples.
constexpr uint8_t kPaddingByte = 0xA5;

// The 32-bit rectangles in bigDocumentData are read only when that block exists and the plug-in
// has set its flag; otherwise the 16-bit fields are widened.
bool Using32Bit(const FilterRecord& r) {
    return r.bigDocumentData != nullptr && r.bigDocumentData->PluginUsing32BitCoordinates != 0;
}

VRect Widen(const Rect16& r) { return VRect{r.top, r.left, r.bottom, r.right}; }

// Integer blend with rounding: (o * (255 - m) + f * m + 127) / 255. For o = 0, f = 200, m = 128
// this is 25727 / 255 = 100. At m = 0 the result is o, since 127 < 255. The products are taken in
// int64_t so 16-bit samples cannot overflow.
template <class T>
void BlendSamples(T* orig, const T* filtered, int count, int m) {
    for (int i = 0; i < count; ++i) {
        int64_t o = orig[i], f = filtered[i];
        orig[i] = T((o * (255 - m) + f * m + 127) / 255);
    }
}

// Float samples are interpolated linearly with weight m / 255 and no rounding.
void BlendSamples(float* orig, const float* filtered, int count, int m) {
    float w = float(m) / 255.0f;
    for (int i = 0; i < count; ++i) orig[i] = orig[i] + (filtered[i] - orig[i]) * w;
}

}  // namespace

TileExchange::TileExchange(Document& doc, const HostSettings& settings, Accounting& accounting)
    : doc_(doc), settings_(settings), accounting_(accounting) {
    // A streamed document supplies its own row store; a document held whole is wrapped here, so
    // the rest of the class reads every row through rows_.
    if (doc_.rows) {
        rows_ = doc_.rows.get();
    } else {
        wholeRows_ = std::make_unique<WholeImageRows>(doc_.image);
        rows_ = wholeRows_.get();
    }
}

// Mask rows come from the streamed reader when present (valid only for the rows of its last
// Prepare), otherwise from the whole mask, one byte per pixel, width bytes per row.
const uint8_t* TileExchange::maskRow(int32_t y) const {
    const Selection& s = *doc_.selection;
    if (s.maskRows) return s.maskRows->Row(y);
    return s.mask.data() + size_t(y) * size_t(doc_.width());
}

// inputRate is 16.16 fixed point. Twice kFixedOne gives 2; one and a half times gives 0, which
// Advance refuses.
int32_t TileExchange::rateFactor(Fixed inputRate) {
    if (inputRate <= 0 || inputRate % kFixedOne != 0) return 0;
    return inputRate / kFixedOne;
}

// Bounds are checked against the image reduced by factor, rounded up: a width of 10 at factor 3
// allows columns up to 4. An empty request is always accepted, whatever its planes.
bool TileExchange::valid(const Request& r, int32_t factor) const {
    if (r.empty()) return true;
    const int64_t height = (int64_t(doc_.height()) + factor - 1) / factor;
    const int64_t width = (int64_t(doc_.width()) + factor - 1) / factor;
    return r.rect.top >= 0 && r.rect.left >= 0 && r.rect.bottom <= height &&
           r.rect.right <= width && r.lo >= 0 && r.lo <= r.hi && r.hi < doc_.planes();
}

// Output can go straight into the document only with no padding to check, no mask to blend
// through, every plane from plane 0, and a row length that fits the record's int32_t outRowBytes.
bool TileExchange::directOutput(const Request& r) const {
    return settings_.directOutputTiles && settings_.rowPadding == 0 && !doc_.hasMask() &&
           r.lo == 0 && r.planes() == doc_.planes() && doc_.rowBytes() <= size_t(INT32_MAX);
}

// For 5 columns of 3 planes at 2 bytes with 4 bytes of padding, a row takes 5 * 3 * 2 + 4 = 34
// bytes.
int32_t TileExchange::rowBytesFor(const Request& r) const {
    return (r.rect.right - r.rect.left) * r.planes() * doc_.bytesPerSample() + settings_.rowPadding;
}

namespace {

// Copies count samples of chunk bytes each, taken stride bytes apart.
template <size_t Chunk>
void GatherChunks(uint8_t* dst, const uint8_t* src, int32_t count, size_t stride) {
    for (int32_t x = 0; x < count; ++x) std::memcpy(dst + size_t(x) * Chunk, src + size_t(x) * stride, Chunk);
}

// Sample groups of the listed byte sizes get a copy of fixed size; any other size takes the
// general loop below.
void GatherSamples(uint8_t* dst, const uint8_t* src, int32_t count, size_t chunk, size_t stride) {
    switch (chunk) {
        case 1: GatherChunks<1>(dst, src, count, stride); break;
        case 2: GatherChunks<2>(dst, src, count, stride); break;
        case 3: GatherChunks<3>(dst, src, count, stride); break;
        case 4: GatherChunks<4>(dst, src, count, stride); break;
        case 6: GatherChunks<6>(dst, src, count, stride); break;
        case 12: GatherChunks<12>(dst, src, count, stride); break;
        default:
            for (int32_t x = 0; x < count; ++x) std::memcpy(dst + size_t(x) * chunk, src + size_t(x) * stride, chunk);
    }
}

// Adds the samples of one image row, plane range [lo, lo + n), into sums
// laid out as reduced columns x planes; block column c covers image
// columns c * factor .. c * factor + factor - 1 (cut at width).
template <class T, class Sum>
void AccumulateRow(const uint8_t* row, int32_t width, int planes, int lo, int n, int32_t left,
                   int32_t cols, int32_t factor, Sum* sums) {
    // For factor 2 and left 3, column 0 sums image columns 6 and 7; with width 7 only column 6 is
    // added.
    const T* samples = reinterpret_cast<const T*>(row);
    for (int32_t c = 0; c < cols; ++c) {
        const int64_t first = int64_t(left + c) * factor;
        const int64_t last = std::min<int64_t>(first + factor, width);
        Sum* s = sums + size_t(c) * size_t(n);
        for (int64_t x = first; x < last; ++x) {
            const T* p = samples + size_t(x) * size_t(planes) + size_t(lo);
            for (int k = 0; k < n; ++k) s[k] += Sum(p[k]);
        }
    }
}

}  // namespace

// Each row is taken from the document at the request's left column and low plane; the row store
// must have prepared these rows.
void TileExchange::copyOut(const Request& r, std::vector<uint8_t>& buffer, int32_t rowBytes,
                           int32_t padding) const {
    const int bps = doc_.bytesPerSample();
    const int planes = doc_.planes();
    const int32_t rows = r.rect.bottom - r.rect.top;
    const int32_t cols = r.rect.right - r.rect.left;
    buffer.resize(size_t(rows) * size_t(rowBytes));
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src = rows_->Row(r.rect.top + y) + (size_t(r.rect.left) * planes + size_t(r.lo)) * bps;
        uint8_t* dst = buffer.data() + size_t(y) * size_t(rowBytes);
        // When every plane is asked for, a row's samples lie together and one copy suffices;
        // otherwise each pixel's group of r.planes() samples is gathered from samples planes
        // apart.
        if (r.lo == 0 && r.hi == planes - 1)
            std::memcpy(dst, src, size_t(cols) * planes * bps);
        else
            GatherSamples(dst, src, cols, size_t(r.planes()) * bps, size_t(planes) * bps);
        // The padding must be filled every time, since checkPadding compares it against
        // kPaddingByte after the plug-in returns.
        std::memset(dst + size_t(cols) * r.planes() * bps, kPaddingByte, size_t(padding));
    }
}

// Each output row gathers the sums of its factor image rows (fewer at the bottom edge) and divides
// by the number of samples actually summed.
void TileExchange::copyOutReduced(const Request& r, int32_t factor, std::vector<uint8_t>& buffer,
                                  int32_t rowBytes, int32_t padding) const {
    const int bps = doc_.bytesPerSample();
    const int planes = doc_.planes();
    const int n = r.planes();
    const int32_t rows = r.rect.bottom - r.rect.top;
    const int32_t cols = r.rect.right - r.rect.left;
    const int32_t width = doc_.width();
    const int32_t height = doc_.height();
    buffer.resize(size_t(rows) * size_t(rowBytes));
    std::vector<int64_t> intSums;
    std::vector<double> floatSums;
    // 32-bit samples are floats and are summed in double; 8- and 16-bit samples are summed in
    // int64_t.
    if (bps == 4)
        floatSums.resize(size_t(cols) * size_t(n));
    else
        intSums.resize(size_t(cols) * size_t(n));
    for (int32_t y = 0; y < rows; ++y) {
        const int64_t firstRow = int64_t(r.rect.top + y) * factor;
        const int64_t lastRow = std::min<int64_t>(firstRow + factor, height);
        // Only one of the two sum vectors is in use; filling the empty one does nothing.
        std::fill(intSums.begin(), intSums.end(), 0);
        std::fill(floatSums.begin(), floatSums.end(), 0.0);
        for (int64_t iy = firstRow; iy < lastRow; ++iy) {
            const uint8_t* row = rows_->Row(int32_t(iy));
            if (bps == 1)
                AccumulateRow<uint8_t>(row, width, planes, r.lo, n, r.rect.left, cols, factor, intSums.data());
            else if (bps == 2)
                AccumulateRow<uint16_t>(row, width, planes, r.lo, n, r.rect.left, cols, factor, intSums.data());
            else
                AccumulateRow<float>(row, width, planes, r.lo, n, r.rect.left, cols, factor, floatSums.data());
        }
        const int64_t blockRows = lastRow - firstRow;
        uint8_t* dst = buffer.data() + size_t(y) * size_t(rowBytes);
        for (int32_t c = 0; c < cols; ++c) {
            const int64_t firstCol = int64_t(r.rect.left + c) * factor;
            // A block cut by the right edge counts fewer columns: width 7, factor 2, block column
            // 3 covers only image column 6, so with two rows count is 2.
            const int64_t count = blockRows * (std::min<int64_t>(firstCol + factor, width) - firstCol);
            for (int k = 0; k < n; ++k) {
                const size_t i = size_t(c) * size_t(n) + size_t(k);
                uint8_t* out = dst + i * size_t(bps);
                // Rounded to nearest with halves up: sums of 46 over 4 samples give (46 + 2) / 4 =
                // 12.
                if (bps == 1) {
                    *out = uint8_t((intSums[i] + count / 2) / count);
                } else if (bps == 2) {
                    const uint16_t v = uint16_t((intSums[i] + count / 2) / count);
                    std::memcpy(out, &v, 2);
                } else {
                    const float v = float(floatSums[i] / double(count));
                    std::memcpy(out, &v, 4);
                }
            }
        }
        std::memset(dst + size_t(cols) * size_t(n) * size_t(bps), kPaddingByte, size_t(padding));
    }
}

// Keeps the region's current document pixels, packed with no padding, in the layout Undo reads
// back.
void TileExchange::journal(const Request& r) {
    JournalEntry e;
    e.region = r;
    copyOut(r, e.original, (r.rect.right - r.rect.left) * r.planes() * doc_.bytesPerSample(), 0);
    journal_.push_back(std::move(e));
}

// The first altered padding byte found is reported once for the whole tile, naming its image row.
void TileExchange::checkPadding(const Request& r, const uint8_t* buffer, int32_t rowBytes) {
    if (settings_.rowPadding == 0) return;
    const size_t used = size_t(r.rect.right - r.rect.left) * r.planes() * doc_.bytesPerSample();
    for (int32_t y = 0; y < r.rect.bottom - r.rect.top; ++y) {
        const uint8_t* pad = buffer + size_t(y) * size_t(rowBytes) + used;
        for (int32_t i = 0; i < settings_.rowPadding; ++i) {
            if (pad[i] != kPaddingByte) {
                accounting_.report("the plug-in wrote into the padding of output row " +
                                   std::to_string(r.rect.top + y));
                return;
            }
        }
    }
}

// The journal copy is taken from the document before any byte of the tile overwrites it.
void TileExchange::writeBack(const Request& r, const uint8_t* buffer, int32_t rowBytes) {
    checkPadding(r, buffer, rowBytes);
    if (settings_.restoreOnFailure) journal(r);
    const int bps = doc_.bytesPerSample();
    const int planes = doc_.planes();
    const int n = r.planes();
    const bool masked = doc_.hasMask();
    for (int32_t y = r.rect.top; y < r.rect.bottom; ++y) {
        const uint8_t* src = buffer + size_t(y - r.rect.top) * size_t(rowBytes);
        uint8_t* row = rows_->Row(y);
        const uint8_t* maskBytes = masked ? maskRow(y) : nullptr;
        // Without a mask and with every plane returned, the row's span is replaced by one copy.
        if (!masked && n == planes) {
            std::memcpy(row + size_t(r.rect.left) * planes * bps, src,
                        size_t(r.rect.right - r.rect.left) * planes * bps);
            continue;
        }
        for (int32_t x = r.rect.left; x < r.rect.right; ++x) {
            uint8_t* dst = row + (size_t(x) * planes + size_t(r.lo)) * bps;
            const uint8_t* s = src + size_t(x - r.rect.left) * n * bps;
            // Without a mask every pixel takes the plug-in's samples whole; with one, fully
            // selected pixels are copied and the rest blended.
            int m = masked ? maskBytes[x] : 255;
            if (m == 255) {
                std::memcpy(dst, s, size_t(n) * bps);
            } else if (bps == 1) {
                BlendSamples(dst, s, n, m);
            } else if (bps == 2) {
                // 16-bit and float samples are copied into aligned locals before blending, since
                // the tile's bytes need not be aligned for those types; Advance keeps n at most
                // eight.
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

// A pending copied tile is written back only while the record's outData still points at that
// buffer. Direct tiles are never pending: the plug-in wrote into the document already.
void TileExchange::Flush(FilterRecord& record) {
    if (!pendingOut_.empty() && record.outData == out_.data() && !out_.empty())
        writeBack(pendingOut_, out_.data(), pendingOutRowBytes_);
    pendingOut_ = Request{};
}

OSErr TileExchange::Advance(FilterRecord& record) {
    // Must come before the next Prepare, since rows handed out by the row store stay valid only
    // until then.
    Flush(record);
    const bool big = Using32Bit(record);
    Request in{big ? record.bigDocumentData->inRect32 : Widen(record.inRect), record.inLoPlane,
               record.inHiPlane};
    Request out{big ? record.bigDocumentData->outRect32 : Widen(record.outRect), record.outLoPlane,
                record.outHiPlane};
    VRect maskRect = big ? record.bigDocumentData->maskRect32 : Widen(record.maskRect);
    // With no input requested, inputRate is not looked at.
    const int32_t factor = in.empty() ? 1 : rateFactor(record.inputRate);
    if (factor == 0) return filterBadParameters;
    if (!valid(in, factor) || !valid(out)) return filterBadParameters;
    // The blend works on at most eight samples of a pixel at a time.
    if (!out.empty() && out.planes() > 8) return filterBadParameters;

    // From here on, an early return leaves the record with null pointers instead of ones into the
    // previous tile's buffers.
    record.inData = nullptr;
    record.outData = nullptr;
    record.maskData = nullptr;
    if (!out.empty() && onOutputTile_) onOutputTile_(out.rect.top);
    Request m{maskRect, 0, 0};
    // The mask is delivered only when the document has one, the plug-in sets haveMask, and the
    // mask rectangle is not empty.
    const bool wantsMask = doc_.hasMask() && record.haveMask && !m.empty();
    if (wantsMask && (m.rect.top < 0 || m.rect.left < 0 || m.rect.bottom > doc_.height() || m.rect.right > doc_.width()))
        return filterBadParameters;
    // The rows every part of the request covers, made ready at once.
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    // Input rows are reduced rows times factor, clipped to the image: height 7, factor 2, rows [2,
    // 4) cover image rows 4 to 7. Input and output are joined into one span because one Prepare
    // must cover both.
    auto cover = [&](int64_t t, int64_t b) {
        top = int32_t(std::min<int64_t>(top, t));
        bottom = int32_t(std::max<int64_t>(bottom, std::min<int64_t>(b, doc_.height())));
    };
    if (!in.empty()) cover(int64_t(in.rect.top) * factor, int64_t(in.rect.bottom) * factor);
    if (!out.empty()) cover(out.rect.top, out.rect.bottom);
    // Nothing is prepared when neither input nor output is asked for.
    if (top < bottom) {
        problem_ = rows_->Prepare(top, bottom, !out.empty());
        if (!problem_.empty()) return kRowsUnavailable;
    }
    // Mask rows are needed both for blending the output on write-back and for the mask tile
    // itself, so both ranges are prepared together.
    if (doc_.hasMask()) {
        int32_t maskTop = INT32_MAX, maskBottom = INT32_MIN;
        if (!out.empty()) {
            maskTop = out.rect.top;
            maskBottom = out.rect.bottom;
        }
        if (wantsMask) {
            maskTop = std::min(maskTop, m.rect.top);
            maskBottom = std::max(maskBottom, m.rect.bottom);
        }
        if (maskTop < maskBottom && doc_.selection->maskRows) {
            problem_ = doc_.selection->maskRows->Prepare(maskTop, maskBottom);
            if (!problem_.empty()) return kRowsUnavailable;
        }
    }
    uint8_t* block = nullptr;
    // Contiguous may return null, in which case the output falls back to a copied, pending tile.
    if (!out.empty() && directOutput(out)) block = rows_->Contiguous(out.rect.top, out.rect.bottom);
    const bool direct = block != nullptr;
    // Shared input needs the same rectangle and planes as a direct output tile at full rate; the
    // plug-in then reads and writes the same memory.
    const bool sharedInput = settings_.sharedInputTiles && direct && factor == 1 && !in.empty() &&
                             in.same(out);
    // Input is copied before any output is handed out, so it holds the document's pixels as they
    // stood before this tile.
    if (!in.empty() && !sharedInput) {
        record.inRowBytes = rowBytesFor(in);
        if (factor == 1)
            copyOut(in, in_, record.inRowBytes, settings_.rowPadding);
        else
            copyOutReduced(in, factor, in_, record.inRowBytes, settings_.rowPadding);
        record.inData = in_.data();
    }
    if (direct) {
        // A direct tile is journalled now, since the plug-in writes into the document before any
        // write-back.
        if (settings_.restoreOnFailure) journal(out);
        record.outRowBytes = int32_t(doc_.rowBytes());
        // outData points at the tile's left column inside the document's row block, rows a whole
        // document row apart.
        record.outData = block + size_t(out.rect.left) * size_t(doc_.planes()) * size_t(doc_.bytesPerSample());
    } else if (!out.empty()) {
        record.outRowBytes = rowBytesFor(out);
        copyOut(out, out_, record.outRowBytes, settings_.rowPadding);
        record.outData = out_.data();
        pendingOut_ = out;
        pendingOutRowBytes_ = record.outRowBytes;
    }
    if (sharedInput) {
        record.inData = record.outData;
        record.inRowBytes = record.outRowBytes;
    }
    if (wantsMask) {
        // The mask tile is packed: one byte per pixel, no padding.
        const int32_t cols = m.rect.right - m.rect.left;
        record.maskRowBytes = cols;
        mask_.resize(size_t(cols) * size_t(m.rect.bottom - m.rect.top));
        for (int32_t y = m.rect.top; y < m.rect.bottom; ++y)
            std::memcpy(mask_.data() + size_t(y - m.rect.top) * size_t(cols), maskRow(y) + size_t(m.rect.left),
                        size_t(cols));
        record.maskData = mask_.data();
    }
    // A request for only the mask is not counted.
    if (!in.empty() || !out.empty()) ++tilesDelivered_;
    return noErr;
}

// Entries are replayed newest first, so a region written more than once ends with the pixels it
// had before its first write of the run.
void TileExchange::Undo() {
    const int bps = doc_.bytesPerSample();
    const int planes = doc_.planes();
    for (auto e = journal_.rbegin(); e != journal_.rend(); ++e) {
        const Request& r = e->region;
        // Journal rows are packed, as journal stored them.
        const size_t rowBytes = size_t(r.rect.right - r.rect.left) * r.planes() * bps;
        for (int32_t y = r.rect.top; y < r.rect.bottom; ++y) {
            const uint8_t* src = e->original.data() + size_t(y - r.rect.top) * rowBytes;
            uint8_t* row = rows_->Row(y);
            for (int32_t x = r.rect.left; x < r.rect.right; ++x)
                std::memcpy(row + (size_t(x) * planes + size_t(r.lo)) * bps,
                            src + size_t(x - r.rect.left) * r.planes() * bps,
                            size_t(r.planes()) * bps);
        }
    }
    // Cleared so a second Undo puts nothing back.
    journal_.clear();
}

}  // namespace qhost
