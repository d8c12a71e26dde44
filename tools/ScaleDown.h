// Scales a display bitmap down for thumbnails: each output pixel is the
// average of the source area it covers, partly covered source pixels
// weighted by the part they give (an exact box filter), so a picture's mean
// colour survives the scaling.
#pragma once

#include "platform/core/gdi.h"

#include <cstdint>
#include <vector>

// The size that gives the longer side longest pixels at most, the other
// side in proportion (rounded, at least 1). A picture that is no larger
// keeps its size.
void ScaledSize(LONG width, LONG height, LONG longest, LONG& scaledWidth, LONG& scaledHeight);

// Along one axis, source pixel i covers [i * outLength, (i + 1) * outLength)
// and output pixel j covers [j * inLength, (j + 1) * inLength): whole
// numbers, so every weight is exact and each output pixel's weights add up
// to inLength. Since the output is no longer than the source, a source pixel
// touches at most two output pixels.
struct BoxOverlap {
    LONG nFirst = 0;           // the output pixel the source pixel starts in
    std::uint64_t nWeight = 0; // its share in nFirst
    std::uint64_t nSpill = 0;  // its share in nFirst + 1
};

// The box filter fed one source row at a time, top row first, so that a
// picture can be scaled as its rows are made, without all of them at once.
// Each output row is written into the target as soon as its last source
// row has come. Rows are summed down each source column first, each weighted
// by its share, and across into output columns once an output row is
// complete: the same whole-number sums as across first, in loops that
// vectorise and far fewer steps across.
class CBoxScaler {
public:
    // target (width x height, no larger than the source either way) must
    // outlive the scaler.
    CBoxScaler(LONG sourceWidth, LONG sourceHeight, GdiBitmap& target);

    // Adds the next source row: sourceWidth pixels of blue, green, red.
    void AddRow(const BYTE* bgr);

    // Whether every source row has been added.
    bool Done() const { return m_nSourceRow == m_nSourceHeight; }

private:
    template <typename Sum>
    void AddDown(const BYTE* bgr, Sum* down, Sum* spill, std::uint64_t weight, std::uint64_t share);
    template <typename Sum> void WriteOutputRow(const Sum* down, std::uint64_t outHeight);

    const LONG m_nSourceWidth;
    const LONG m_nSourceHeight;
    GdiBitmap& m_target;
    std::vector<BoxOverlap> m_columns;
    std::vector<BoxOverlap> m_rows;
    // Per source column and channel, this output row's sums down and, behind
    // them, the next's: 32 bits while 255 times the source height fits.
    std::vector<std::uint32_t> m_narrowDown;
    std::vector<std::uint64_t> m_wideDown;
    // A source row that lies whole in one output row has the full share:
    // its bytes are only added up here, and weighted once the row is done.
    std::vector<std::uint32_t> m_whole;
    std::vector<std::uint64_t> m_across; // one output row, one spare column
    std::uint64_t m_nTotal;              // the weight of every output pixel
    LONG m_nSourceRow = 0;
    LONG m_nOutputRow = 0;
};

// A new bitmap of the given size, no larger than the source's either way,
// with the source's resolution; null when it cannot be made. The caller
// releases it with DeleteObject.
HBITMAP ScaleDown(const GdiBitmap& source, LONG width, LONG height);
