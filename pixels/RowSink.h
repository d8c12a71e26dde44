// A taker of a picture's rows as a load makes them, for a caller that keeps
// the picture in another form (a thumbnail, a file being written) and so
// needs no picture of the whole. The load draws each band of rows into a
// band picture of its own and hands it over, top band first, one band at a
// time; the reader knows nothing of what the sink makes of them.
#pragma once

#include "pixels/Picture.h"

#include <cstdint>

namespace pixels {

// The picture a sink is about to take: its size and resolution.
struct PictureSize {
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::int32_t nXPelsPerMeter = 0;
    std::int32_t nYPelsPerMeter = 0;
};

class CRowSink {
public:
    virtual ~CRowSink() = default;

    // Whether the sink takes a picture of this size; when it does not, the
    // load makes the whole picture as without a sink (a sink whose own
    // work would cost more than the whole picture declines it).
    virtual bool Takes(std::int32_t nWidth, std::int32_t nHeight) const = 0;
    // Bytes the sink holds for a picture of this size: a load counts them
    // against its memory limit in place of the whole picture.
    virtual std::uint64_t HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const = 0;
    // Before the first band; false when the sink cannot take the picture
    // (its memory, its output), and the load then fails.
    virtual bool Begin(const PictureSize& size) = 0;
    // The next nRows rows of the picture, top first, as rows 0 on of band
    // (a 3-byte picture of at least nRows rows). False when the sink can
    // take no more (its output failed): the load stops and fails.
    virtual bool TakeRows(const Picture& band, std::int32_t nRows) = 0;
};

} // namespace pixels
