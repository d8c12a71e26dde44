// A taker of the display bitmap's rows as a banded load makes them, for a
// caller that keeps the picture in another form (a thumbnail) and so needs
// no bitmap of the whole picture. The document draws each band into a
// bitmap of a few rows and hands it over; what the sink makes of the rows
// becomes the document's bitmap.
#pragma once

#include "platform/core/win32.h"

#include <cstdint>

struct GdiBitmap;

class CDisplayRowSink {
public:
    virtual ~CDisplayRowSink() = default;

    // Whether the sink takes a picture of this size; when it does not, the
    // load makes the whole bitmap as without a sink.
    virtual bool Takes(std::int32_t nWidth, std::int32_t nHeight) const = 0;
    // Bytes the sink holds for such a picture, counted by the load's limit
    // in place of the whole bitmap.
    virtual std::uint64_t HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const = 0;
    // Before the first band, with the resolution the bitmap would carry;
    // false when the sink cannot make its picture (memory).
    virtual bool Begin(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nHorizontalResolution,
                       std::int32_t nVerticalResolution) = 0;
    // The next nRows rows of the picture, top first, as rows 0 on of band.
    virtual void TakeRows(const GdiBitmap& band, std::int32_t nRows) = 0;
    // The sink's picture, handed over to the document after the last band
    // (or after the band that failed); null before Begin succeeded.
    virtual HBITMAP Finish() = 0;
};
