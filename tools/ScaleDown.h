// Scales a display bitmap down for thumbnails: each output pixel is the
// average of the source area it covers, partly covered source pixels
// weighted by the part they give (an exact box filter), so a picture's mean
// colour survives the scaling.
#pragma once

#include "platform/core/gdi.h"

#include <algorithm>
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

// The overlaps of the source pixels in turn, worked out as the walk goes
// rather than kept in a table: a picture millions of pixels long would
// need a table of tens of bytes a pixel.
class CBoxOverlapWalk {
public:
    CBoxOverlapWalk(LONG inLength, LONG outLength)
        : m_nIn(static_cast<std::uint64_t>(inLength)), m_nOut(static_cast<std::uint64_t>(outLength)), m_nBoundary(m_nIn)
    {
    }

    // The overlap of the next source pixel.
    BoxOverlap Next()
    {
        // The output is no longer than the source, so a step of m_nOut
        // crosses at most one boundary.
        if (m_nStart >= m_nBoundary) {
            ++m_overlap.nFirst;
            m_nBoundary += m_nIn;
        }
        m_overlap.nWeight = std::min(m_nOut, m_nBoundary - m_nStart);
        m_overlap.nSpill = m_nOut - m_overlap.nWeight;
        m_nStart += m_nOut;
        return m_overlap;
    }

private:
    std::uint64_t m_nIn;
    std::uint64_t m_nOut;
    std::uint64_t m_nStart = 0;    // where the next source pixel starts
    std::uint64_t m_nBoundary = 0; // where m_overlap.nFirst's output pixel ends
    BoxOverlap m_overlap;
};

// The box filter fed one source row at a time, top row first, so that a
// picture can be scaled as its rows are made, without all of them at once.
// Each output row is written into the target as soon as its last source
// row has come. Rows are summed down each source column first, each weighted
// by its share, and across into output columns once an output row is
// complete: the same whole-number sums as ScaleDown's across first, in
// loops that vectorise and far fewer steps across, for a few sums a source
// column (ScalerBytes).
class CBoxScaler {
public:
    // target (width x height, no larger than the source either way) must
    // outlive the scaler.
    CBoxScaler(LONG sourceWidth, LONG sourceHeight, GdiBitmap& target);

    // Adds the next source row: sourceWidth pixels of blue, green, red.
    void AddRow(const BYTE* bgr);

    // Whether every source row has been added.
    bool Done() const { return m_nSourceRow == m_nSourceHeight; }

    // What a scaler holds for a source of that width, beside its target.
    static std::uint64_t ScalerBytes(LONG sourceWidth, LONG width);

private:
    template <typename Sum>
    void AddDown(const BYTE* bgr, Sum* down, Sum* spill, std::uint64_t weight, std::uint64_t share);
    template <typename Sum> void WriteOutputRow(const Sum* down, std::uint64_t outHeight);

    const LONG m_nSourceWidth;
    const LONG m_nSourceHeight;
    GdiBitmap& m_target;
    CBoxOverlapWalk m_rows;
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

// What ScaleDown holds to make a bitmap of the given size: the bitmap and
// its sums, a few rows long, whatever the source's size.
std::uint64_t ScaleDownBytes(LONG width, LONG height);
