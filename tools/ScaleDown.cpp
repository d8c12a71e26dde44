#include "tools/ScaleDown.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Along one axis, source pixel i covers [i * outLength, (i + 1) * outLength)
// and output pixel j covers [j * inLength, (j + 1) * inLength): whole
// numbers, so every weight is exact and each output pixel's weights add up
// to inLength. Since the output is no longer than the source, a source pixel
// touches at most two output pixels.
struct Overlap {
    LONG nFirst = 0;           // the output pixel the source pixel starts in
    std::uint64_t nWeight = 0; // its share in nFirst
    std::uint64_t nSpill = 0;  // its share in nFirst + 1
};

// The overlaps of the source pixels in turn, worked out as the walk goes
// rather than kept in a table: a picture millions of pixels long would
// need a table of tens of bytes a pixel.
class OverlapWalk {
public:
    OverlapWalk(LONG inLength, LONG outLength)
        : m_nIn(static_cast<std::uint64_t>(inLength)), m_nOut(static_cast<std::uint64_t>(outLength)), m_nBoundary(m_nIn)
    {
    }

    // The overlap of the next source pixel.
    Overlap Next()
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
    Overlap m_overlap;
};

} // namespace

void ScaledSize(LONG width, LONG height, LONG longest, LONG& scaledWidth, LONG& scaledHeight)
{
    scaledWidth = width;
    scaledHeight = height;
    const LONG longer = std::max(width, height);
    if (longest <= 0 || longer <= longest)
        return;
    const auto Scale = [&](LONG side) {
        const std::int64_t scaled = (static_cast<std::int64_t>(side) * longest * 2 + longer) / (2 * longer);
        return static_cast<LONG>(std::max<std::int64_t>(scaled, 1));
    };
    scaledWidth = width == longer ? longest : Scale(width);
    scaledHeight = height == longer ? longest : Scale(height);
}

std::uint64_t ScaleDownBytes(LONG width, LONG height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // The bitmap and its record, then three output rows of sums of 8 bytes
    // a channel.
    constexpr std::uint64_t kRecordBytes = 4096;
    const std::uint64_t outBytes = static_cast<std::uint64_t>(width) * 3;
    const std::uint64_t stride = (outBytes + 3) & ~std::uint64_t{3};
    return stride * static_cast<std::uint64_t>(height) + kRecordBytes + (outBytes * 3 + 3) * sizeof(std::uint64_t);
}

HBITMAP ScaleDown(const GdiBitmap& source, LONG width, LONG height)
{
    if (!source.pBits || width <= 0 || height <= 0 || width > source.nWidth || height > source.nHeight)
        return nullptr;
    HBITMAP scaled =
        platform::CreateRgbBitmap(width, height, source.header.biXPelsPerMeter, source.header.biYPelsPerMeter);
    if (scaled == nullptr)
        return nullptr;
    OverlapWalk rows(source.nHeight, height);
    const std::size_t outBytes = static_cast<std::size_t>(width) * 3;
    // Sums of one output row, each channel weighted by both axes' shares:
    // at most 255 * source width * source height, which fits 64 bits.
    std::vector<std::uint64_t> sums(outBytes * 2, 0);
    std::vector<std::uint64_t> rowSums(outBytes + 3, 0);
    const std::uint64_t total = static_cast<std::uint64_t>(source.nWidth) * static_cast<std::uint64_t>(source.nHeight);

    LONG outRow = 0;
    for (LONG y = 0; y < source.nHeight; ++y) {
        // The source row across, into output columns (one spare column
        // takes the last pixel's empty spill).
        std::fill(rowSums.begin(), rowSums.end(), 0);
        const BYTE* in = source.Row(y);
        OverlapWalk columns(source.nWidth, width);
        for (LONG x = 0; x < source.nWidth; ++x, in += 3) {
            const Overlap column = columns.Next();
            std::uint64_t* at = rowSums.data() + static_cast<std::size_t>(column.nFirst) * 3;
            for (int c = 0; c < 3; ++c) {
                at[c] += in[c] * column.nWeight;
                at[c + 3] += in[c] * column.nSpill;
            }
        }
        // Then down, into this output row and, for its spill, the next.
        const Overlap row = rows.Next();
        for (std::size_t i = 0; i < outBytes; ++i) {
            sums[i] += rowSums[i] * row.nWeight;
            sums[outBytes + i] += rowSums[i] * row.nSpill;
        }
        // The output row is done when the next source row starts in a later
        // one (this row's spill, if any, went there) or the source ends.
        const bool rowDone = y + 1 == source.nHeight || static_cast<std::uint64_t>(y + 1) *
                                                                static_cast<std::uint64_t>(height) /
                                                                static_cast<std::uint64_t>(source.nHeight) !=
                                                            static_cast<std::uint64_t>(outRow);
        if (!rowDone)
            continue;
        BYTE* out = scaled->Row(outRow);
        for (std::size_t i = 0; i < outBytes; ++i)
            out[i] = static_cast<BYTE>((sums[i] + total / 2) / total);
        std::copy(sums.begin() + static_cast<std::ptrdiff_t>(outBytes), sums.end(), sums.begin());
        std::fill(sums.begin() + static_cast<std::ptrdiff_t>(outBytes), sums.end(), 0);
        ++outRow;
    }
    return scaled;
}
