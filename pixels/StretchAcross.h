// The second half of the plain average, shared by the stretch's plain path
// and the streaming scaler: one destination row's pixels from the column
// sums of its source rows, each destination pixel the weighted sum of the
// columns it covers, divided exactly. The sums may come a piece of columns
// at a time, so that a wide row needs no buffer of its whole width: at most
// one destination pixel covers columns on both sides of a piece's edge
// (spans share at most their end pixels), and its partial sum is carried.
#pragma once

#include "pixels/StretchAxis.h"
#include "pixels/StretchJob.h"

#include <cstddef>
#include <cstdint>

namespace pixels {

template <typename Sum> class CAcross {
public:
    // out: the row's first destination pixel, of destBytes bytes (3 or 4,
    // the fourth set to 255); sums hold sourceBytes values a source pixel.
    CAcross(const Axis& columns, const ExactQuotient& quotient, std::uint8_t* out, int destBytes, int sourceBytes)
        : m_columns(columns), m_quotient(quotient), m_pOut(out), m_nDestBytes(destBytes), m_nSourceBytes(sourceBytes)
    {
    }

    // The column sums of source pixels [begin, end), pieces taken left to
    // right: every destination pixel that ends inside is written.
    void Take(const Sum* sums, std::int32_t begin, std::int32_t end)
    {
        const std::size_t count = m_columns.spans.size();
        for (; m_nNext < count; ++m_nNext) {
            const Span& span = m_columns.spans[m_nNext];
            if (span.nCount == 0) {
                Write(); // outside the source: black
                continue;
            }
            if (span.nFirst >= end)
                return;
            const std::int32_t last = span.nFirst + span.nCount - 1;
            const std::int32_t from = span.nFirst > begin ? span.nFirst : begin;
            const std::int32_t to = last < end - 1 ? last : end - 1; // inclusive
            const auto at = [&](std::int32_t i) { return sums + static_cast<std::size_t>(i - begin) * m_nSourceBytes; };
            if (from == span.nFirst)
                Add(at(from), span.nFirstWeight);
            // The middle columns weigh the same: added up first.
            const std::int32_t low = from > span.nFirst ? from : span.nFirst + 1;
            const std::int32_t high = to < last ? to : last - 1;
            if (low <= high) {
                std::uint64_t middle[3] = {0, 0, 0};
                for (const Sum* p = at(low); p <= at(high); p += m_nSourceBytes)
                    for (int c = 0; c < 3; ++c)
                        middle[c] += p[c];
                for (int c = 0; c < 3; ++c)
                    m_total[c] += std::uint64_t{span.nMiddleWeight} * middle[c];
            }
            if (last > span.nFirst && to == last)
                Add(at(last), span.nLastWeight);
            if (to < last)
                return; // carried into the next piece
            Write();
        }
    }

    // Every destination pixel not yet written (those outside the source).
    void Finish()
    {
        for (; m_nNext < m_columns.spans.size(); ++m_nNext)
            Write();
    }

private:
    void Add(const Sum* at, std::uint64_t weight)
    {
        for (int c = 0; c < 3; ++c)
            m_total[c] += weight * at[c];
    }

    void Write()
    {
        std::uint8_t* out = m_pOut + m_nNext * static_cast<std::size_t>(m_nDestBytes);
        for (int c = 0; c < 3; ++c)
            out[c] = m_quotient.Of(m_total[c]);
        if (m_nDestBytes == 4)
            out[3] = 0xFF;
        m_total[0] = m_total[1] = m_total[2] = 0;
    }

    const Axis& m_columns;
    const ExactQuotient& m_quotient;
    std::uint8_t* m_pOut;
    int m_nDestBytes;
    int m_nSourceBytes;
    std::size_t m_nNext = 0;              // the next destination pixel to write
    std::uint64_t m_total[3] = {0, 0, 0}; // its weighted sums so far
};

} // namespace pixels
