// Where a document's rows live while a filter runs. The tile exchange asks
// for the rows a request covers before it copies or hands them out; a
// document held whole answers at once, a streamed one may first have to
// decode them (see stream/).
#pragma once

#include <cstdint>
#include <string>

#include "image/image_buffer.h"

namespace qhost {

class RowStore {
public:
    virtual ~RowStore() = default;

    // Makes rows [top, bottom) readable and writable through Row until the
    // next Prepare. `changing` says the request writes to them. Returns an
    // empty string, or why the rows cannot be had (the document's run must
    // then stop; see the store for what follows).
    virtual std::string Prepare(int32_t top, int32_t bottom, bool changing) = 0;
    // A prepared row.
    virtual uint8_t* Row(int32_t y) = 0;
    // Prepared rows [top, bottom) as one block, rowBytes apart, or null
    // when they do not lie in one.
    virtual uint8_t* Contiguous(int32_t top, int32_t bottom) = 0;
};

// The rows of an image held whole.
class WholeImageRows final : public RowStore {
public:
    explicit WholeImageRows(ImageBuffer& image) : image_(image) {}
    std::string Prepare(int32_t, int32_t, bool) override { return {}; }
    uint8_t* Row(int32_t y) override { return image_.row(y); }
    uint8_t* Contiguous(int32_t top, int32_t) override { return image_.row(top); }

private:
    ImageBuffer& image_;
};

// A selection mask's rows (one byte a pixel, 0 = not selected). Row is
// valid for rows of the last Prepare until the next one.
class MaskRows {
public:
    virtual ~MaskRows() = default;
    virtual std::string Prepare(int32_t top, int32_t bottom) = 0;
    virtual const uint8_t* Row(int32_t y) = 0;
};

}  // namespace qhost
