#include "pixels/StretchPlain.h"

#include "pixels/StretchAcross.h"
#include "pixels/StretchSums.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pixels {

namespace {

// Values of a destination row summed down before they are averaged across
// (whole rows of most pictures: the rows stream by without a break), and
// of a chunk of them whose middle rows' sums stay in the nearest cache.
constexpr std::size_t kPieceValues = 8192;
constexpr std::size_t kChunkValues = 2048;

// The source row i of a span: rows lie a stride apart, upwards in memory
// for a bottom-up picture.
class CSourceRows {
public:
    CSourceRows(const Picture& source, const Span& span, std::size_t offset)
        : m_pFirst(source.Row(span.nFirst) + offset),
          m_nStep(source.bTopDown ? static_cast<std::ptrdiff_t>(source.nStride)
                                  : -static_cast<std::ptrdiff_t>(source.nStride))
    {
    }
    const std::uint8_t* operator[](std::int32_t i) const { return m_pFirst + m_nStep * i; }

private:
    const std::uint8_t* m_pFirst;
    std::ptrdiff_t m_nStep;
};

// The column sums of values [k0, k0 + n) of one destination row from its
// rows, a chunk at a time.
template <typename Sum, typename Middle>
void SumDown(Sum* sums, const CSourceRows& rows, std::size_t k0, std::size_t n, const Span& span)
{
    if (span.nCount == 1) {
        WeighBytes(sums, rows[0] + k0, span.nFirstWeight, n);
        return;
    }
    Middle middle[kChunkValues];
    for (std::size_t c = 0; c < n; c += kChunkValues) {
        const std::size_t m = std::min(kChunkValues, n - c);
        if (span.nCount == 2)
            std::fill(middle, middle + m, Middle{0});
        else
            WidenBytes(middle, rows[1] + k0 + c, m);
        for (std::int32_t i = 2; i + 1 < span.nCount; ++i)
            AddBytes(middle, rows[i] + k0 + c, m);
        SumSpan(sums + c, rows[0] + k0 + c, middle, rows[span.nCount - 1] + k0 + c, Sum{span.nFirstWeight},
                Sum{span.nMiddleWeight}, Sum{span.nLastWeight}, m);
    }
}

template <typename Sum>
void SumDownIn(Sum* sums, const CSourceRows& rows, std::size_t k0, std::size_t n, const Span& span)
{
    const std::int64_t middleRows = span.nCount - 2;
    if (middleRows <= kMostRowsIn16Bits)
        SumDown<Sum, std::uint16_t>(sums, rows, k0, n, span);
    else if (middleRows * 255 <= std::numeric_limits<std::uint32_t>::max())
        SumDown<Sum, std::uint32_t>(sums, rows, k0, n, span);
    else if constexpr (sizeof(Sum) == 8)
        SumDown<Sum, std::uint64_t>(sums, rows, k0, n, span);
}

template <typename Sum> void AverageRowsIn(const StretchJob& job, std::size_t begin, std::size_t end)
{
    const Picture& source = *job.pSource;
    const int sourceBytes = source.nPixelBytes;
    const int destBytes = job.pDest->nPixelBytes;
    // A whole number of 32 pixels a piece, so that the vector loops end
    // without a remainder but at a row's end.
    const std::int32_t piecePixels = static_cast<std::int32_t>(kPieceValues) / sourceBytes / 32 * 32;
    Sum sums[kPieceValues];
    for (std::size_t r = begin; r < end; ++r) {
        const Span& span = job.rows.spans[r];
        CAcross<Sum> across(job.columns, job.quotient, DestRow(job, r), destBytes, sourceBytes);
        if (span.nCount > 0) {
            const CSourceRows rows(source, span, 0);
            for (std::int32_t p = job.columns.nLow; p < job.columns.nHigh; p += piecePixels) {
                const std::int32_t stop = std::min(job.columns.nHigh, p + piecePixels);
                SumDownIn(sums, rows, static_cast<std::size_t>(p) * sourceBytes,
                          static_cast<std::size_t>(stop - p) * sourceBytes, span);
                across.Take(sums, p, stop);
            }
        }
        across.Finish();
    }
}

} // namespace

void CopyNearestRows(const StretchJob& job, std::size_t begin, std::size_t end)
{
    const int sourceBytes = job.pSource->nPixelBytes;
    const int destBytes = job.pDest->nPixelBytes;
    const std::size_t rowBytes = job.columns.spans.size() * static_cast<std::size_t>(destBytes);
    const std::uint8_t black[4] = {0, 0, 0, 0xFF};
    for (std::size_t r = begin; r < end; ++r) {
        const Span& row = job.rows.spans[r];
        std::uint8_t* out = DestRow(job, r);
        // A row that repeats the row above is copied from it.
        if (r > begin && row.nCount > 0 && job.rows.spans[r - 1].nCount > 0 &&
            job.rows.spans[r - 1].nFirst == row.nFirst) {
            std::memcpy(out, DestRow(job, r - 1), rowBytes);
            continue;
        }
        const std::uint8_t* in = row.nCount > 0 ? job.pSource->Row(row.nFirst) : nullptr;
        const auto from = [&](const Span& column) {
            return in != nullptr && column.nCount > 0 ? in + static_cast<std::size_t>(column.nFirst) * sourceBytes
                                                      : black;
        };
        if (destBytes == 4) {
            // Each pixel put together and stored at once, into a piece of
            // the row in the nearest cache, then copied out in one go:
            // stored straight into the surface between the loads, the
            // frame took a third longer in some places of the two
            // pictures in memory.
            constexpr std::size_t kPiecePixels = 1024;
            std::uint8_t piece[kPiecePixels * 4];
            const Span* const spans = job.columns.spans.data();
            const std::size_t width = job.columns.spans.size();
            for (std::size_t d0 = 0; d0 < width; d0 += kPiecePixels) {
                const std::size_t n = std::min(kPiecePixels, width - d0);
                for (std::size_t j = 0; j < n; ++j) {
                    const std::uint8_t* p = from(spans[d0 + j]);
                    const std::uint8_t pixel[4] = {p[0], p[1], p[2], 0xFF};
                    std::memcpy(piece + 4 * j, pixel, 4);
                }
                std::memcpy(out + 4 * d0, piece, 4 * n);
            }
            continue;
        }
        for (const Span& column : job.columns.spans) {
            const std::uint8_t* p = from(column);
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            out += 3;
        }
    }
}

void AverageRows(const StretchJob& job, std::size_t begin, std::size_t end)
{
    // A column sum is at most 255 x the rows' divisor.
    if (std::uint64_t{255} * job.rows.nDivisor <= std::numeric_limits<std::uint32_t>::max())
        AverageRowsIn<std::uint32_t>(job, begin, end);
    else
        AverageRowsIn<std::uint64_t>(job, begin, end);
}

} // namespace pixels
