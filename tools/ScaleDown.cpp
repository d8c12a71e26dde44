#include "tools/ScaleDown.h"

#include <algorithm>
#include <limits>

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

// An output pixel's sum is at most 255 * source width * source height,
// which fits 64 bits; a source column's sum down for one output row at most
// 255 * source height, since an output row's shares add up to the height.
CBoxScaler::CBoxScaler(LONG sourceWidth, LONG sourceHeight, GdiBitmap& target)
    : m_nSourceWidth(sourceWidth), m_nSourceHeight(sourceHeight), m_target(target),
      m_columns(Overlaps(sourceWidth, target.nWidth)), m_rows(Overlaps(sourceHeight, target.nHeight)),
      m_across(static_cast<std::size_t>(target.nWidth) * 3 + 3, 0),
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
    for (LONG x = 0; x < m_nSourceWidth; ++x, down += 3) {
        const BoxOverlap& column = m_columns[static_cast<std::size_t>(x)];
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
    const BoxOverlap& row = m_rows[static_cast<std::size_t>(y)];
    const bool rowDone = Done() || m_rows[static_cast<std::size_t>(y) + 1].nFirst != m_nOutputRow;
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
