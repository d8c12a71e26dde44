#include "pixels/BoxScaler.h"

#include "pixels/StretchAcross.h"
#include "pixels/StretchSums.h"

#include <algorithm>
#include <limits>

namespace pixels {

namespace {

// Along an axis no longer than the source: averaged whatever its length,
// since every sum of a picture fits the sums' integers.
Axis ScaledAxis(std::int32_t source, std::int32_t target)
{
    return MakeAxis(0, source, target, 0, target, source, std::numeric_limits<std::int32_t>::max());
}

} // namespace

CBoxScaler::CBoxScaler(std::int32_t sourceWidth, std::int32_t sourceHeight, Picture& target)
    : m_nSourceWidth(sourceWidth), m_nSourceHeight(sourceHeight), m_target(target)
{
    if (!target.HasPixels() || (target.nPixelBytes != 3 && target.nPixelBytes != 4) || target.nWidth > sourceWidth ||
        target.nHeight > sourceHeight)
        return; // writes nothing
    m_columns = ScaledAxis(sourceWidth, target.nWidth);
    m_rows = ScaledAxis(sourceHeight, target.nHeight);
    m_quotient = MakeExactQuotient(std::uint64_t{m_columns.nDivisor} * m_rows.nDivisor);
    std::int64_t mostMiddle = 0;
    for (const Span& span : m_rows.spans)
        mostMiddle = std::max<std::int64_t>(mostMiddle, span.nCount - 2);
    const std::size_t values = static_cast<std::size_t>(sourceWidth) * 3;
    m_first.assign(values, 0);
    // A sum down is at most 255 x the rows' divisor.
    if (std::uint64_t{255} * m_rows.nDivisor <= std::numeric_limits<std::uint32_t>::max())
        m_narrowSums.assign(values, 0);
    else
        m_wideSums.assign(values, 0);
    if (mostMiddle <= kMostRowsIn16Bits)
        m_shortMiddle.assign(values, 0);
    else if (mostMiddle * 255 <= std::numeric_limits<std::uint32_t>::max())
        m_middle.assign(values, 0);
    else
        m_longMiddle.assign(values, 0);
}

std::uint64_t CBoxScaler::ScalerBytes(std::int32_t sourceWidth, std::int32_t width, std::int32_t height)
{
    // The first row's bytes, the sums down and the middle rows' sums (at
    // most 1 + 8 + 8 bytes a channel), both axes' tables and the record.
    constexpr std::uint64_t kRecordBytes = 4096;
    const auto positive = [](std::int32_t n) { return static_cast<std::uint64_t>(std::max(n, 0)); };
    return positive(sourceWidth) * 3 * 17 + (positive(width) + positive(height)) * sizeof(Span) + kRecordBytes;
}

template <typename Sum, typename Middle>
void CBoxScaler::Add(const std::uint8_t* bgr, std::vector<Sum>& sums, std::vector<Middle>& middle)
{
    const std::int32_t y = m_nSourceRow;
    const std::size_t n = sums.size();
    // The row may end one output row and start the next.
    while (static_cast<std::size_t>(m_nOutputRow) < m_rows.spans.size()) {
        const Span& span = m_rows.spans[static_cast<std::size_t>(m_nOutputRow)];
        const std::int32_t i = y - span.nFirst;
        if (i < 0)
            return;
        if (span.nCount == 1) {
            WeighBytes(sums.data(), bgr, Sum{span.nFirstWeight}, n);
        } else if (i == 0) {
            std::copy(bgr, bgr + n, m_first.begin());
            return;
        } else if (i + 1 < span.nCount) {
            // The first middle row starts the middle rows' sums afresh.
            if (i == 1)
                WidenBytes(middle.data(), bgr, n);
            else
                AddBytes(middle.data(), bgr, n);
            return;
        } else {
            if (span.nCount == 2)
                std::fill(middle.begin(), middle.end(), Middle{0});
            SumSpan(sums.data(), m_first.data(), middle.data(), bgr, Sum{span.nFirstWeight}, Sum{span.nMiddleWeight},
                    Sum{span.nLastWeight}, n);
        }
        CAcross<Sum> across(m_columns, m_quotient, m_target.Row(m_nOutputRow), m_target.nPixelBytes, 3);
        across.Take(sums.data(), 0, m_nSourceWidth);
        across.Finish();
        ++m_nOutputRow;
    }
}

void CBoxScaler::AddRow(const std::uint8_t* bgr)
{
    if (Done() || m_rows.spans.empty())
        return;
    if (!m_narrowSums.empty()) {
        if (!m_shortMiddle.empty())
            Add(bgr, m_narrowSums, m_shortMiddle);
        else
            Add(bgr, m_narrowSums, m_middle);
    } else if (!m_shortMiddle.empty()) {
        Add(bgr, m_wideSums, m_shortMiddle);
    } else if (!m_middle.empty()) {
        Add(bgr, m_wideSums, m_middle);
    } else {
        Add(bgr, m_wideSums, m_longMiddle);
    }
    ++m_nSourceRow;
}

} // namespace pixels
