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
        // Held in locals: the bytes written could alias the members.
        const std::size_t step = static_cast<std::size_t>(m_nSourceBytes);
        const int destBytes = m_nDestBytes;
        const Span* const spans = m_columns.spans.data();
        const std::size_t count = m_columns.spans.size();
        const ExactQuotient quotient = m_quotient;
        std::uint8_t* out = m_pOut + m_nNext * static_cast<std::size_t>(destBytes);
        std::uint64_t total[3] = {m_total[0], m_total[1], m_total[2]};
        std::size_t d = m_nNext;
        for (; d < count; ++d, out += destBytes) {
            const Span& span = spans[d];
            // A span outside the source reads black.
            if (span.nCount > 0) {
                if (span.nFirst >= end)
                    break;
                const std::int32_t last = span.nFirst + span.nCount - 1;
                if (span.nFirst >= begin && last < end) {
                    // Wholly inside the piece, as all but the last pixel
                    // of a piece are: no part carried in or out.
                    SumWhole(span, sums + static_cast<std::size_t>(span.nFirst - begin) * step, step, total);
                } else {
                    SumPart(span, sums, begin, end, step, total);
                    if (last >= end)
                        break; // carried into the next piece
                }
            }
            Write(quotient, out, destBytes, total);
        }
        m_nNext = d;
        m_total[0] = total[0];
        m_total[1] = total[1];
        m_total[2] = total[2];
    }

    // Every destination pixel not yet written (those outside the source).
    void Finish()
    {
        std::uint64_t none[3] = {0, 0, 0};
        for (; m_nNext < m_columns.spans.size(); ++m_nNext)
            Write(m_quotient, m_pOut + m_nNext * static_cast<std::size_t>(m_nDestBytes), m_nDestBytes, none);
    }

private:
    // The weighted sum of the columns of a span wholly inside a piece, from
    // at on.
    static void SumWhole(const Span& span, const Sum* at, std::size_t step, std::uint64_t total[3])
    {
        std::uint64_t m0 = 0, m1 = 0, m2 = 0;
        const Sum* const last = at + static_cast<std::size_t>(span.nCount - 1) * step;
        // Three running sums, which the processor keeps apart better than a
        // vectorised loop over a stride.
        for (const Sum* p = at + step; p < last; p += step) {
            m0 += p[0];
            m1 += p[1];
            m2 += p[2];
        }
        const std::uint64_t first = span.nFirstWeight, middle = span.nMiddleWeight;
        const std::uint64_t lastWeight = span.nCount > 1 ? span.nLastWeight : 0;
        total[0] = first * at[0] + middle * m0 + lastWeight * last[0];
        total[1] = first * at[1] + middle * m1 + lastWeight * last[1];
        total[2] = first * at[2] + middle * m2 + lastWeight * last[2];
    }

    // What the part of a span inside the piece [begin, end) adds.
    static void SumPart(const Span& span, const Sum* sums, std::int32_t begin, std::int32_t end, std::size_t step,
                        std::uint64_t total[3])
    {
        const std::int32_t last = span.nFirst + span.nCount - 1;
        const std::int32_t from = span.nFirst > begin ? span.nFirst : begin;
        const std::int32_t to = last < end ? last : end - 1; // inclusive
        for (std::int32_t i = from; i <= to; ++i) {
            const Sum* p = sums + static_cast<std::size_t>(i - begin) * step;
            const std::uint64_t weight = i == span.nFirst ? span.nFirstWeight
                                         : i == last      ? span.nLastWeight
                                                          : span.nMiddleWeight;
            total[0] += weight * p[0];
            total[1] += weight * p[1];
            total[2] += weight * p[2];
        }
    }

    // A destination pixel from its weighted sums, which start afresh.
    static void Write(const ExactQuotient& quotient, std::uint8_t* out, int destBytes, std::uint64_t total[3])
    {
        std::uint8_t bgr[3];
        quotient.Of3(total, bgr);
        total[0] = total[1] = total[2] = 0;
        out[0] = bgr[0];
        out[1] = bgr[1];
        out[2] = bgr[2];
        if (destBytes == 4)
            out[3] = 0xFF;
    }

    const Axis& m_columns;
    const ExactQuotient m_quotient;
    std::uint8_t* m_pOut;
    int m_nDestBytes;
    int m_nSourceBytes;
    std::size_t m_nNext = 0;              // the next destination pixel to write
    std::uint64_t m_total[3] = {0, 0, 0}; // the weighted sums carried into the next piece
};

} // namespace pixels
