// The host's side of advanceState: delivers the requested rectangles and
// planes of the document to the plug-in, interleaved, and writes each
// returned output tile back (blended through the selection mask) before
// delivering the next one. When the output is every plane of an unmasked
// document, the output tile is the document's own rows instead, and with
// HostSettings::sharedInputTiles an input request for the same rows is
// handed that same memory. Keeps the original pixels of what it wrote
// back, so that a failed run can be undone.
//
// Input at a reduced rate: when inputRate is a whole number n > 1 (n x
// 65536 in 16.16), inRect is read in coordinates of the image reduced by
// n, whose size is ceil(width / n) x ceil(height / n). Reduced sample
// (y, x) is the mean of the n x n block of image samples whose top-left
// corner is (y * n, x * n); blocks are anchored at the image's origin, not
// at the requested rectangle, so neighbouring requests agree. A block cut
// by the image's right or bottom edge averages the samples it has. Integer
// means are rounded to nearest with halves rounded up ((sum + count / 2) /
// count); float means are summed in double precision and rounded once to
// float. Any inputRate that is not a positive whole number is refused with
// filterBadParameters; the output and mask rectangles are always read at
// full resolution.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "suites/accounting.h"
#include "document/document.h"
#include "host_settings.h"
#include "plugin/filter_record.h"

namespace qhost {

class TileExchange {
public:
    TileExchange(Document& doc, const HostSettings& settings, Accounting& accounting);

    // Writes back the pending output tile, then delivers what the record
    // now asks for. Returns noErr or filterBadParameters for a request
    // outside the image or its planes.
    OSErr Advance(FilterRecord& record);
    // Writes back the pending output tile, if any.
    void Flush(FilterRecord& record);
    // Called with the first row of each output tile before it is handed out.
    void OnOutputTile(std::function<void(int32_t firstRow)> notify) { onOutputTile_ = std::move(notify); }
    // Puts back every pixel written since the start of the run.
    void Undo();
    int tilesDelivered() const { return tilesDelivered_; }
    // Why the last request failed with kRowsUnavailable.
    const std::string& problem() const { return problem_; }

    // Advance's result when the document could not make the rows of a
    // request ready (see problem()).
    static const OSErr kRowsUnavailable;  // ioErr

private:
    struct Request {
        VRect rect{0, 0, 0, 0};
        int lo = 0;
        int hi = -1;
        bool empty() const { return rect.top >= rect.bottom || rect.left >= rect.right; }
        int planes() const { return hi - lo + 1; }
        bool same(const Request& o) const {
            return rect.top == o.rect.top && rect.left == o.rect.left && rect.bottom == o.rect.bottom &&
                   rect.right == o.rect.right && lo == o.lo && hi == o.hi;
        }
    };
    struct JournalEntry {
        Request region;
        std::vector<uint8_t> original;
    };

    // The reduction factor inputRate asks for, or 0 when it is not a
    // positive whole number.
    static int32_t rateFactor(Fixed inputRate);
    bool valid(const Request& r, int32_t factor = 1) const;
    int32_t rowBytesFor(const Request& r) const;
    // Whether the output tile can be the document's own rows (see
    // HostSettings::directOutputTiles).
    bool directOutput(const Request& r) const;
    // Copies the request's pixels into buffer, rows rowBytes apart, each
    // followed by padding bytes of a known value.
    void copyOut(const Request& r, std::vector<uint8_t>& buffer, int32_t rowBytes,
                 int32_t padding) const;
    // As copyOut, from the image reduced by factor (> 1).
    void copyOutReduced(const Request& r, int32_t factor, std::vector<uint8_t>& buffer,
                        int32_t rowBytes, int32_t padding) const;
    void writeBack(const Request& r, const uint8_t* buffer, int32_t rowBytes);
    void journal(const Request& r);
    void checkPadding(const Request& r, const uint8_t* buffer, int32_t rowBytes);
    const uint8_t* maskRow(int32_t y) const;

    Document& doc_;
    std::unique_ptr<WholeImageRows> wholeRows_;
    RowStore* rows_ = nullptr;
    std::string problem_;
    const HostSettings& settings_;
    Accounting& accounting_;
    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
    std::vector<uint8_t> mask_;
    Request pendingOut_;
    int32_t pendingOutRowBytes_ = 0;
    std::vector<JournalEntry> journal_;
    int tilesDelivered_ = 0;
    std::function<void(int32_t)> onOutputTile_;
};

}  // namespace qhost
