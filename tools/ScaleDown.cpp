#include "tools/ScaleDown.h"

#include <algorithm>

namespace {

std::vector<BoxOverlap> Overlaps(LONG inLength, LONG outLength)
{
    std::vector<BoxOverlap> overlaps(static_cast<std::size_t>(inLength));
    const auto in = static_cast<std::uint64_t>(inLength);
    const auto out = static_cast<std::uint64_t>(outLength);
    for (std::uint64_t i = 0; i < in; ++i) {
        const std::uint64_t start = i * out;
        const std::uint64_t first = start / in;
        const std::uint64_t boundary = (first + 1) * in;
        BoxOverlap& overlap = overlaps[i];
        overlap.nFirst = static_cast<LONG>(first);
        overlap.nWeight = std::min(out, boundary - start);
        overlap.nSpill = out - overlap.nWeight;
    }
    return overlaps;
}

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

// Sums of one output row, each channel weighted by both axes' shares: at
// most 255 * source width * source height, which fits 64 bits.
CBoxScaler::CBoxScaler(LONG sourceWidth, LONG sourceHeight, GdiBitmap& target)
    : m_nSourceWidth(sourceWidth), m_nSourceHeight(sourceHeight), m_target(target),
      m_columns(Overlaps(sourceWidth, target.nWidth)), m_rows(Overlaps(sourceHeight, target.nHeight)),
      m_sums(static_cast<std::size_t>(target.nWidth) * 3 * 2, 0),
      m_rowSums(static_cast<std::size_t>(target.nWidth) * 3 + 3, 0),
      m_nTotal(static_cast<std::uint64_t>(sourceWidth) * static_cast<std::uint64_t>(sourceHeight))
{
}

void CBoxScaler::AddRow(const BYTE* in)
{
    if (Done())
        return;
    const std::size_t outBytes = static_cast<std::size_t>(m_target.nWidth) * 3;
    // The source row across, into output columns (one spare column takes
    // the last pixel's empty spill).
    std::fill(m_rowSums.begin(), m_rowSums.end(), 0);
    for (LONG x = 0; x < m_nSourceWidth; ++x, in += 3) {
        const BoxOverlap& column = m_columns[static_cast<std::size_t>(x)];
        std::uint64_t* at = m_rowSums.data() + static_cast<std::size_t>(column.nFirst) * 3;
        for (int c = 0; c < 3; ++c) {
            at[c] += in[c] * column.nWeight;
            at[c + 3] += in[c] * column.nSpill;
        }
    }
    // Then down, into this output row and, for its spill, the next.
    const LONG y = m_nSourceRow++;
    const BoxOverlap& row = m_rows[static_cast<std::size_t>(y)];
    for (std::size_t i = 0; i < outBytes; ++i) {
        m_sums[i] += m_rowSums[i] * row.nWeight;
        m_sums[outBytes + i] += m_rowSums[i] * row.nSpill;
    }
    const bool rowDone = Done() || m_rows[static_cast<std::size_t>(y) + 1].nFirst != m_nOutputRow;
    if (!rowDone)
        return;
    BYTE* out = m_target.Row(m_nOutputRow);
    for (std::size_t i = 0; i < outBytes; ++i)
        out[i] = static_cast<BYTE>((m_sums[i] + m_nTotal / 2) / m_nTotal);
    std::copy(m_sums.begin() + static_cast<std::ptrdiff_t>(outBytes), m_sums.end(), m_sums.begin());
    std::fill(m_sums.begin() + static_cast<std::ptrdiff_t>(outBytes), m_sums.end(), 0);
    ++m_nOutputRow;
}

HBITMAP ScaleDown(const GdiBitmap& source, LONG width, LONG height)
{
    if (!source.pBits || width <= 0 || height <= 0 || width > source.nWidth || height > source.nHeight)
        return nullptr;
    HBITMAP scaled =
        platform::CreateRgbBitmap(width, height, source.header.biXPelsPerMeter, source.header.biYPelsPerMeter);
    if (scaled == nullptr)
        return nullptr;
    CBoxScaler scaler(source.nWidth, source.nHeight, *scaled);
    for (LONG y = 0; y < source.nHeight; ++y)
        scaler.AddRow(source.Row(y));
    return scaled;
}
