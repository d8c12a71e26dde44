// StretchBlt: a copy at 1:1, the average of the covered source pixels (a
// box filter) along an axis that shrinks, the nearest source pixel along an
// axis that grows. Each destination row first sums the source rows it
// covers, column by column, then each destination pixel sums the columns it
// covers; a table made once per call says which source pixels a destination
// pixel covers along an axis, and with what weight. Into a window's surface,
// on processors with AVX-512's byte permutes, the average is worked a row at
// a time straight from the source rows (stretchpermute.h); with AVX2 or
// AVX-512 alone, or past what the permutes reach, eight or sixteen rows at
// a time (stretchbatch.h). Large stretches are shared by bands of
// destination rows among the process's pool of threads.
#include "pixels/ThreadPool.h"
#include "platform/core/gdi.h"
#include "platform/core/stretchaxis.h"
#include "platform/core/stretchbatch.h"
#include "platform/core/stretchjob.h"
#include "platform/core/stretchpermute.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using platform::Axis;
using platform::DestRow;
using platform::MakeAxis;
using platform::Span;
using platform::Stretch;

// Source bytes a thread should have to read before another one is worth
// starting: threads share the memory's bandwidth, so that beyond a few each
// one takes longer and a frame costs more processor time for little gain in
// its wall time. A 4096 x 4096 picture is stretched on one thread, fast
// enough for a smooth resize.
constexpr long long kBytesPerThread = 32 << 20;
// The row kernel that permutes bytes works about as fast as one core reads:
// a thread takes three times as much, so an 8000 x 6000 picture is
// stretched on one, within a frame, for two thirds of the processor time
// four would take.
constexpr long long kPermutedBytesPerThread = 96 << 20;
constexpr unsigned kMostThreads = 8;
constexpr std::size_t kBandsPerThread = 4;

// Nearest pixels both ways (a copy at 1:1): each destination pixel is one
// source pixel, and a row that repeats the row above is copied from it.
void CopyNearestRows(const Stretch& st, std::size_t begin, std::size_t end)
{
    const int sourceBytes = st.source->nPixelBytes;
    const int destBytes = st.dest->nPixelBytes;
    const std::size_t rowBytes = st.columns.spans.size() * static_cast<std::size_t>(destBytes);
    const BYTE black[4] = {0, 0, 0, 0xFF};
    for (std::size_t r = begin; r < end; ++r) {
        const Span& row = st.rows.spans[r];
        BYTE* out = DestRow(st, r);
        if (r > begin && row.nCount > 0 && st.rows.spans[r - 1].nCount > 0 &&
            st.rows.spans[r - 1].nFirst == row.nFirst) {
            std::memcpy(out, DestRow(st, r - 1), rowBytes);
            continue;
        }
        const BYTE* in = row.nCount > 0 ? st.source->Row(row.nFirst) : nullptr;
        for (const Span& column : st.columns.spans) {
            const BYTE* from =
                in != nullptr && column.nCount > 0 ? in + static_cast<std::size_t>(column.nFirst) * sourceBytes : black;
            out[0] = from[0];
            out[1] = from[1];
            out[2] = from[2];
            if (destBytes == 4)
                out[3] = 0xFF;
            out += destBytes;
        }
    }
}

// The weighted sum of the column sums one destination pixel covers.
inline void SumColumns(const Span& column, const std::uint32_t* at, int step, std::uint64_t total[3])
{
    std::uint64_t middle[3] = {0, 0, 0};
    const std::uint32_t* last = at + static_cast<std::size_t>(column.nCount - 1) * step;
    for (const std::uint32_t* p = at + step; p < last; p += step) {
        middle[0] += p[0];
        middle[1] += p[1];
        middle[2] += p[2];
    }
    for (int c = 0; c < 3; ++c) {
        total[c] = std::uint64_t{column.nFirstWeight} * at[c] + std::uint64_t{column.nMiddleWeight} * middle[c];
        if (column.nCount > 1)
            total[c] += std::uint64_t{column.nLastWeight} * last[c];
    }
}

// The column sums of one destination row, from the source rows it covers:
// the first and last weighted by their parts, the rows between, whole, added
// up first in narrow integers and weighted once. Worked a chunk of columns at
// a time, so that the running sums stay in the nearest cache while the rows
// stream by. Most of an average's time goes here: the processor's wider
// vector instructions are used where it has them.
// Made twice, for processors with and without AVX2, chosen at start-up;
// not under the sanitizers, whose start-up comes after that choice.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define QUARNEL_NO_CLONES
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define QUARNEL_NO_CLONES
#endif
#if defined(__x86_64__) && defined(__ELF__) && !defined(QUARNEL_NO_CLONES)
#define QUARNEL_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define QUARNEL_WIDE_VECTORS
#endif

// A row added to the sums of the rows between, in 16 or 32 bits.
QUARNEL_WIDE_VECTORS void AddRow(std::uint16_t* __restrict m, const BYTE* __restrict in, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        m[k] = static_cast<std::uint16_t>(m[k] + in[k]);
}

QUARNEL_WIDE_VECTORS void AddRow(std::uint32_t* __restrict m, const BYTE* __restrict in, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        m[k] += in[k];
}

template <typename Middle>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
SumRowsIn(std::uint32_t* __restrict sum, const BYTE* const* rows, LONG count, std::size_t width, const Span& span)
{
    constexpr std::size_t kChunk = 2048;
    Middle middle[kChunk];
    for (std::size_t k0 = 0; k0 < width; k0 += kChunk) {
        const std::size_t n = std::min(kChunk, width - k0);
        const BYTE* __restrict first = rows[0] + k0;
        if (count == 1) {
            for (std::size_t k = 0; k < n; ++k)
                sum[k0 + k] = span.nFirstWeight * first[k];
            continue;
        }
        Middle* __restrict m = middle;
        std::fill(m, m + n, Middle{0});
        for (LONG i = 1; i + 1 < count; ++i)
            AddRow(m, rows[i] + k0, n);
        const BYTE* __restrict last = rows[count - 1] + k0;
        for (std::size_t k = 0; k < n; ++k)
            sum[k0 + k] = span.nFirstWeight * first[k] + span.nMiddleWeight * std::uint32_t{middle[k]} +
                          span.nLastWeight * last[k];
    }
}

QUARNEL_WIDE_VECTORS void SumRows(std::uint32_t* sum, const BYTE* const* rows, LONG count, std::size_t width,
                                  const Span& span)
{
    // 257 whole rows of 255 still fit 16 bits.
    if (count <= 259)
        SumRowsIn<std::uint16_t>(sum, rows, count, width, span);
    else
        SumRowsIn<std::uint32_t>(sum, rows, count, width, span);
}

// Destination rows [begin, end) of a stretch that averages along an axis.
void AverageRows(const Stretch& st, std::size_t begin, std::size_t end)
{
    const int sourceBytes = st.source->nPixelBytes;
    const int destBytes = st.dest->nPixelBytes;
    const std::size_t low = static_cast<std::size_t>(st.columns.nLow) * static_cast<std::size_t>(sourceBytes);
    const std::size_t width =
        static_cast<std::size_t>(st.columns.nHigh - st.columns.nLow) * static_cast<std::size_t>(sourceBytes);
    // The column sums of one destination row, from source column nLow on.
    std::vector<std::uint32_t> sums(width);
    std::vector<const BYTE*> rows;
    for (std::size_t r = begin; r < end; ++r) {
        const Span& rowSpan = st.rows.spans[r];
        if (rowSpan.nCount == 0)
            std::fill(sums.begin(), sums.end(), 0);
        rows.clear();
        for (LONG i = 0; i < rowSpan.nCount; ++i)
            rows.push_back(st.source->Row(rowSpan.nFirst + i) + low);
        if (rowSpan.nCount > 0)
            SumRows(sums.data(), rows.data(), rowSpan.nCount, width, rowSpan);
        BYTE* out = DestRow(st, r);
        for (const Span& column : st.columns.spans) {
            std::uint64_t total[3] = {0, 0, 0};
            if (column.nCount > 0)
                SumColumns(column,
                           sums.data() + static_cast<std::size_t>(column.nFirst - st.columns.nLow) * sourceBytes,
                           sourceBytes, total);
            // Rounded half up, never past 255: a sum is at most 255 times
            // the divisor.
            if (st.nReciprocal != 0) {
                // Exact while (sum + half) x (reciprocal x divisor - 2^64)
                // stays below 2^64, which 256 x divisor^2 < 2^64 ensures.
                for (int c = 0; c < 3; ++c)
                    out[c] =
                        static_cast<BYTE>((static_cast<unsigned __int128>(total[c] + st.nHalf) * st.nReciprocal) >> 64);
            } else {
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<BYTE>(static_cast<double>(total[c]) * st.fInverse + platform::kHalfUp);
            }
            if (destBytes == 4)
                out[3] = 0xFF;
            out += destBytes;
        }
    }
}

void StretchRows(const Stretch& st, std::size_t begin, std::size_t end)
{
    if (st.pPermute != nullptr)
        platform::AverageByPermutes(st, begin, end);
    else if (st.pBatch != nullptr)
        platform::AverageInBatches(st, begin, end);
    else if (st.columns.nDivisor == 1 && st.rows.nDivisor == 1)
        CopyNearestRows(st, begin, end);
    else
        AverageRows(st, begin, end);
}

// The rows shared among the pool's threads by bands taken in turn. The
// caller takes bands too, so it never waits on a helper that has not
// started: it waits only for the bands helpers have already begun.
void StretchBands(pixels::CThreadPool& pool, const Stretch& st, std::size_t rows, unsigned threads)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t nNext = 0; // the next band to take
        std::size_t nBusy = 0; // bands taken and not yet finished
    };
    const auto shared = std::make_shared<Shared>();
    // Several bands a thread, so that a helper the scheduler wakes late
    // still finds work, and one slowed by other programs holds back little.
    std::size_t band = std::max<std::size_t>(1, rows / (std::size_t{threads} * kBandsPerThread));
    if (st.pBatch != nullptr)
        band = (band + platform::kBatchRows - 1) / platform::kBatchRows * platform::kBatchRows;
    const std::size_t bands = (rows + band - 1) / band;
    // Returns once no band is left to take. A helper that starts after the
    // caller has gone finds none and touches nothing but the shared state.
    const auto work = [shared, &st, rows, band, bands] {
        std::unique_lock<std::mutex> lock(shared->mutex);
        while (shared->nNext < bands) {
            const std::size_t b = shared->nNext++;
            ++shared->nBusy;
            lock.unlock();
            StretchRows(st, b * band, std::min(rows, (b + 1) * band));
            lock.lock();
            if (--shared->nBusy == 0)
                shared->done.notify_all();
        }
    };
    for (unsigned t = 1; t < threads; ++t)
        if (!pool.Post(work))
            break;
    work();
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->done.wait(lock, [&] { return shared->nBusy == 0; });
}

} // namespace

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop)
{
    if (hdcDest == nullptr || hdcSrc == nullptr || rop != SRCCOPY)
        return FALSE;
    if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return FALSE;
    GdiBitmap* dest = hdcDest->pBitmap;
    const GdiBitmap* source = hdcSrc->pBitmap;
    if (dest == nullptr || source == nullptr || !dest->pBits || !source->pBits)
        return FALSE;
    // A scaled destination takes the rectangle at its device pixels: the
    // source is stretched straight into them.
    if (hdcDest->fScale != 1.0) {
        const auto device = [&](long long edge) {
            return static_cast<long long>(std::llround(static_cast<double>(edge) * hdcDest->fScale));
        };
        const long long left = device(xDest), top = device(yDest);
        const long long right = device(static_cast<long long>(xDest) + wDest);
        const long long bottom = device(static_cast<long long>(yDest) + hDest);
        if (right <= left || bottom <= top || left < INT32_MIN || right - left > INT32_MAX || top < INT32_MIN ||
            bottom - top > INT32_MAX)
            return FALSE;
        xDest = static_cast<int>(left);
        yDest = static_cast<int>(top);
        wDest = static_cast<int>(right - left);
        hDest = static_cast<int>(bottom - top);
    }
    // Only the part of the destination inside its surface is written.
    // Worked out in 64 bits: -xDest overflows for the most negative int.
    const int firstX = static_cast<int>(std::clamp<long long>(-static_cast<long long>(xDest), 0, wDest));
    const int lastX = static_cast<int>(std::min<long long>(wDest, static_cast<long long>(dest->nWidth) - xDest));
    const int firstY = static_cast<int>(std::clamp<long long>(-static_cast<long long>(yDest), 0, hDest));
    const int lastY = static_cast<int>(std::min<long long>(hDest, static_cast<long long>(dest->nHeight) - yDest));
    if (firstX >= lastX || firstY >= lastY)
        return TRUE;

    Stretch st{dest,
               source,
               xDest,
               yDest,
               firstX,
               firstY,
               MakeAxis(xSrc, wSrc, wDest, firstX, lastX, source->nWidth),
               MakeAxis(ySrc, hSrc, hDest, firstY, lastY, source->nHeight),
               1.0};
    st.fInverse = 1.0 / (static_cast<double>(st.columns.nDivisor) * static_cast<double>(st.rows.nDivisor));
    st.nDivisor = std::uint64_t{st.columns.nDivisor} * st.rows.nDivisor;
    st.nHalf = st.nDivisor / 2;
    if (st.nDivisor < (std::uint64_t{1} << 28))
        st.nReciprocal =
            static_cast<std::uint64_t>(((static_cast<unsigned __int128>(1) << 64) + st.nDivisor - 1) / st.nDivisor);

    const std::unique_ptr<platform::PermuteColumns> permute = platform::MakePermuteColumns(st);
    st.pPermute = permute.get();
    const std::unique_ptr<platform::BatchColumns> batch = permute ? nullptr : platform::MakeBatchColumns(st);
    st.pBatch = batch.get();
    const std::size_t rows = st.rows.spans.size();
    const long long bytes =
        static_cast<long long>(st.columns.nHigh - st.columns.nLow) * source->nPixelBytes *
        std::max<long long>(static_cast<long long>(rows), static_cast<long long>(st.rows.nHigh - st.rows.nLow));
    pixels::CThreadPool& pool = pixels::CThreadPool::Process();
    const unsigned threads = static_cast<unsigned>(
        std::clamp<long long>(std::min<long long>(bytes / (permute ? kPermutedBytesPerThread : kBytesPerThread),
                                                  static_cast<long long>(rows)),
                              1, std::min(kMostThreads, pool.Size())));
    if (threads <= 1) {
        StretchRows(st, 0, rows);
        return TRUE;
    }
    StretchBands(pool, st, rows, threads);
    return TRUE;
}
