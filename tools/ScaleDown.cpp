#include "tools/ScaleDown.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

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
    CBoxOverlapWalk rows(source.nHeight, height);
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
        CBoxOverlapWalk columns(source.nWidth, width);
        for (LONG x = 0; x < source.nWidth; ++x, in += 3) {
            const BoxOverlap column = columns.Next();
            std::uint64_t* at = rowSums.data() + static_cast<std::size_t>(column.nFirst) * 3;
            for (int c = 0; c < 3; ++c) {
                at[c] += in[c] * column.nWeight;
                at[c + 3] += in[c] * column.nSpill;
            }
        }
        // Then down, into this output row and, for its spill, the next.
        const BoxOverlap row = rows.Next();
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

// An output pixel's sum is at most 255 * source width * source height,
// which fits 64 bits; a source column's sum down for one output row at most
// 255 * source height, since an output row's shares add up to the height.
CBoxScaler::CBoxScaler(LONG sourceWidth, LONG sourceHeight, GdiBitmap& target)
    : m_nSourceWidth(sourceWidth), m_nSourceHeight(sourceHeight), m_target(target),
      m_rows(sourceHeight, target.nHeight), m_across(static_cast<std::size_t>(target.nWidth) * 3 + 3, 0),
      m_nTotal(static_cast<std::uint64_t>(sourceWidth) * static_cast<std::uint64_t>(sourceHeight))
{
    const std::size_t down = static_cast<std::size_t>(sourceWidth) * 3 * 2;
    const bool narrow = static_cast<std::uint64_t>(sourceHeight) * 255 <= std::numeric_limits<std::uint32_t>::max();
    // Only the narrow sums keep the whole rows' bytes apart: their sums are
    // bounded as the sums down are.
    if (narrow) {
        m_narrowDown.assign(down, 0);
        m_whole.assign(down / 2, 0);
    } else {
        m_wideDown.assign(down, 0);
    }
}

std::uint64_t CBoxScaler::ScalerBytes(LONG sourceWidth, LONG width)
{
    // Two rows of sums down and the whole rows' sums (at most 8 + 8 + 4
    // bytes a channel), one output row across, the record.
    constexpr std::uint64_t kRecordBytes = 4096;
    return static_cast<std::uint64_t>(sourceWidth) * 3 * 20 + (static_cast<std::uint64_t>(width) * 3 + 3) * 8 +
           kRecordBytes;
}

template <typename Sum>
void CBoxScaler::AddDown(const BYTE* in, Sum* down, Sum* spill, std::uint64_t weight, std::uint64_t share)
{
    const std::size_t n = static_cast<std::size_t>(m_nSourceWidth) * 3;
    const auto w = static_cast<Sum>(weight);
    for (std::size_t i = 0; i < n; ++i)
        down[i] += static_cast<Sum>(in[i]) * w;
    if (share == 0)
        return;
    const auto s = static_cast<Sum>(share);
    for (std::size_t i = 0; i < n; ++i)
        spill[i] += static_cast<Sum>(in[i]) * s;
}

template <typename Sum> void CBoxScaler::WriteOutputRow(const Sum* down, std::uint64_t outHeight)
{
    std::fill(m_across.begin(), m_across.end(), 0);
    const std::uint32_t* whole = m_whole.empty() ? nullptr : m_whole.data();
    CBoxOverlapWalk columns(m_nSourceWidth, m_target.nWidth);
    for (LONG x = 0; x < m_nSourceWidth; ++x, down += 3) {
        const BoxOverlap column = columns.Next();
        std::uint64_t* at = m_across.data() + static_cast<std::size_t>(column.nFirst) * 3;
        for (int c = 0; c < 3; ++c) {
            std::uint64_t sum = down[c];
            if (whole != nullptr)
                sum += whole[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] * outHeight;
            at[c] += sum * column.nWeight;
            at[c + 3] += sum * column.nSpill;
        }
    }
    if (whole != nullptr)
        std::fill(m_whole.begin(), m_whole.end(), 0);
    BYTE* out = m_target.Row(m_nOutputRow);
    const std::size_t outBytes = static_cast<std::size_t>(m_target.nWidth) * 3;
    for (std::size_t i = 0; i < outBytes; ++i)
        out[i] = static_cast<BYTE>((m_across[i] + m_nTotal / 2) / m_nTotal);
}

void CBoxScaler::AddRow(const BYTE* in)
{
    if (Done())
        return;
    const LONG y = m_nSourceRow++;
    const BoxOverlap row = m_rows.Next();
    // As in ScaleDown: the output row is done when the next source row
    // starts in a later one or the source ends.
    const bool rowDone = Done() || static_cast<std::uint64_t>(y + 1) * static_cast<std::uint64_t>(m_target.nHeight) /
                                           static_cast<std::uint64_t>(m_nSourceHeight) !=
                                       static_cast<std::uint64_t>(m_nOutputRow);
    const std::size_t n = static_cast<std::size_t>(m_nSourceWidth) * 3;
    const auto Step = [&](auto& down) {
        if (row.nSpill == 0 && !m_whole.empty()) {
            for (std::size_t i = 0; i < n; ++i)
                m_whole[i] += in[i];
        } else {
            AddDown(in, down.data(), down.data() + n, row.nWeight, row.nSpill);
        }
        if (!rowDone)
            return;
        WriteOutputRow(down.data(), static_cast<std::uint64_t>(m_target.nHeight));
        // The next output row's sums move up and its spill starts afresh.
        std::copy(down.begin() + static_cast<std::ptrdiff_t>(n), down.end(), down.begin());
        std::fill(down.begin() + static_cast<std::ptrdiff_t>(n), down.end(), 0);
    };
    if (!m_narrowDown.empty())
        Step(m_narrowDown);
    else
        Step(m_wideDown);
    if (rowDone)
        ++m_nOutputRow;
}
