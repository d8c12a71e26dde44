// The batched average on AVX2: eight destination rows a batch, one 256-bit
// vector holding one value of each.
#include "pixels/StretchBatch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUARNEL_BATCH_VECTORS 1
#include <immintrin.h>
#endif

namespace pixels {

#if defined(QUARNEL_BATCH_VECTORS)

#define QUARNEL_AVX2 __attribute__((target("avx2,fma")))
#define QUARNEL_AVX2_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

namespace {

constexpr std::size_t kRows = kBatchRows;
// How far ahead of the sums each source row is fetched.
constexpr std::size_t kPrefetch = 1024;

// A thread's buffers, kept across calls so that a resize does not fault in
// fresh pages for every frame.
struct BatchBuffers {
    std::vector<std::uint32_t> sums;    // a batch's rows of a wide piece's sums
    std::vector<std::uint32_t> turned;  // a narrow piece's sums, a batch of rows a value
    std::vector<std::uint32_t> columns; // a narrow piece's pixels, a batch of rows a column
    // The batch's pixels, a row of the destination's columns after another:
    // they go out to the surface a whole row at a time, in the order of its
    // memory, rather than a block of columns of each row at a time.
    std::vector<std::uint32_t> pixels;
};

// Sizes a thread's buffers for a table, whose sums are made 2 x kRows at a
// time; returns the distance between rows of sums. A block turned past a
// piece's end still reads inside.
std::size_t FitBuffers(BatchBuffers& buffers, const BatchColumns& table)
{
    const auto up = [](std::size_t n, std::size_t step) { return (n + step - 1) / step * step; };
    const auto fit = [](std::vector<std::uint32_t>& buffer, std::size_t n) {
        if (buffer.size() < n)
            buffer.assign(n, 0);
    };
    const std::size_t stride = up(table.nWidestValues, 2 * kRows) + 2 * kRows;
    fit(buffers.sums, kRows * stride);
    fit(buffers.turned, up(table.nMostNarrowValues, kRows) * kRows);
    fit(buffers.columns, up(table.nMostColumns, kRows) * kRows);
    fit(buffers.pixels, kRows * table.taps.size());
    return stride;
}

// Copies a batch's pixels into its destination rows.
void CopyBatchRows(const StretchJob& job, const BatchColumns& table, std::size_t r0, std::size_t nRows,
                   const BatchBuffers& buffers)
{
    const std::size_t width = table.taps.size();
    for (std::size_t b = 0; b < nRows; ++b)
        std::memcpy(DestRow(job, r0 + b), buffers.pixels.data() + b * width, width * 4);
}

// Eight rows of eight 32-bit values turned on their side.
QUARNEL_AVX2_INLINE void Transpose(__m256i r[8])
{
    __m256i t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    // Lane L of u[4g + m] holds value 4L + m of rows 4g .. 4g + 3.
    __m256i u[8];
    for (int g = 0; g < 8; g += 4) {
        u[g] = _mm256_unpacklo_epi64(t[g], t[g + 2]);
        u[g + 1] = _mm256_unpackhi_epi64(t[g], t[g + 2]);
        u[g + 2] = _mm256_unpacklo_epi64(t[g + 1], t[g + 3]);
        u[g + 3] = _mm256_unpackhi_epi64(t[g + 1], t[g + 3]);
    }
    for (int m = 0; m < 4; ++m) {
        r[m] = _mm256_permute2x128_si256(u[m], u[m + 4], 0x20);
        r[m + 4] = _mm256_permute2x128_si256(u[m], u[m + 4], 0x31);
    }
}

// The column sums [0, n) of one destination row from its source rows,
// sixteen at a time, the rows between the first and the last added in 16
// bits; the last few one by one.
QUARNEL_AVX2 void SumRow(std::uint32_t* out, const std::uint8_t* const* rows, const Span& span, std::size_t n)
{
    const std::int32_t count = span.nCount;
    const std::uint32_t lastWeight = count > 1 ? span.nLastWeight : 0;
    const __m256i wFirst = _mm256_set1_epi32(static_cast<int>(span.nFirstWeight));
    const __m256i wMiddle = _mm256_set1_epi32(static_cast<int>(span.nMiddleWeight));
    const __m256i wLast = _mm256_set1_epi32(static_cast<int>(lastWeight));
    std::size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        if (k % 64 == 0)
            for (std::int32_t i = 0; i < count; ++i)
                _mm_prefetch(reinterpret_cast<const char*>(rows[i] + k + kPrefetch), _MM_HINT_T0);
        __m256i middle = _mm256_setzero_si256();
        for (std::int32_t i = 1; i + 1 < count; ++i)
            middle = _mm256_add_epi16(
                middle, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + k))));
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + k));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[count - 1] + k));
        for (int h = 0; h < 2; ++h) {
            const __m128i f = h == 0 ? first : _mm_srli_si128(first, 8);
            const __m128i l = h == 0 ? last : _mm_srli_si128(last, 8);
            const __m128i m = h == 0 ? _mm256_castsi256_si128(middle) : _mm256_extracti128_si256(middle, 1);
            const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvtepu8_epi32(f), wFirst),
                                                                  _mm256_mullo_epi32(_mm256_cvtepu8_epi32(l), wLast)),
                                                 _mm256_mullo_epi32(_mm256_cvtepu16_epi32(m), wMiddle));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 8 * h), sum);
        }
    }
    for (; k < n; ++k) {
        std::uint32_t middle = 0;
        for (std::int32_t i = 1; i + 1 < count; ++i)
            middle += rows[i][k];
        out[k] = span.nFirstWeight * rows[0][k] + span.nMiddleWeight * middle + lastWeight * rows[count - 1][k];
    }
}

// The low (h = 0) or high four of eight 32-bit values below 2^31, as doubles.
QUARNEL_AVX2_INLINE __m256d Doubles(__m256i v, int h)
{
    return _mm256_cvtepi32_pd(h == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1));
}

// One channel of one destination column for the eight rows.
QUARNEL_AVX2_INLINE __m256i AverageChannel(const std::uint32_t* at, const BatchTap& tap, __m256d middleWeight,
                                           __m256d inverse, __m256d half)
{
    const auto value = [](const std::uint32_t* p) { return reinterpret_cast<const __m256i*>(p); };
    __m256i middle = _mm256_setzero_si256();
    for (std::uint32_t t = 1; t + 1 < tap.nCount; ++t)
        middle = _mm256_add_epi32(middle, _mm256_loadu_si256(value(at + std::size_t{t} * 3 * kRows)));
    const __m256i first = _mm256_loadu_si256(value(at));
    const __m256i last = _mm256_loadu_si256(value(at + std::size_t{tap.nCount - 1} * 3 * kRows));
    const __m256d wFirst = _mm256_set1_pd(tap.fFirst);
    const __m256d wLast = _mm256_set1_pd(tap.fLast);
    __m128i levels[2];
    for (int h = 0; h < 2; ++h) {
        const __m256d total =
            _mm256_fmadd_pd(Doubles(first, h), wFirst,
                            _mm256_fmadd_pd(Doubles(middle, h), middleWeight, _mm256_mul_pd(Doubles(last, h), wLast)));
        levels[h] = _mm256_cvttpd_epi32(_mm256_fmadd_pd(total, inverse, half));
    }
    return _mm256_set_m128i(levels[1], levels[0]);
}

QUARNEL_AVX2 void AverageBatch(const StretchJob& job, const BatchColumns& table, std::size_t r0, std::size_t nRows,
                               BatchBuffers& buffers, std::size_t stride)
{
    const __m256d middleWeight = _mm256_set1_pd(table.fMiddle);
    const __m256d inverse = _mm256_set1_pd(job.quotient.fInverse);
    const __m256d half = _mm256_set1_pd(kHalfUp);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const std::size_t low = static_cast<std::size_t>(job.columns.nLow) * 3;
    const std::uint8_t* rows[kMostRowsSummed];
    for (std::size_t w = 0; w < table.wide.size(); ++w) {
        const ColumnRange& wide = table.wide[w];
        const std::size_t n = wide.nHigh - wide.nLow;
        for (std::size_t b = 0; b < nRows; ++b) {
            const Span& span = job.rows.spans[r0 + b];
            std::uint32_t* out = buffers.sums.data() + b * stride;
            if (span.nCount == 0) {
                std::fill(out, out + n, 0u);
                continue;
            }
            for (std::int32_t i = 0; i < span.nCount; ++i)
                rows[i] = job.pSource->Row(span.nFirst + i) + low + wide.nLow;
            SumRow(out, rows, span, n);
        }
        for (const ColumnRange& narrow : table.narrow[w]) {
            const std::size_t values = narrow.nHigh - narrow.nLow;
            for (std::size_t j = 0; j < values; j += kRows) {
                __m256i block[kRows];
                for (std::size_t b = 0; b < kRows; ++b)
                    block[b] = _mm256_loadu_si256(
                        reinterpret_cast<const __m256i*>(buffers.sums.data() + b * stride + narrow.nLow + j));
                Transpose(block);
                for (std::size_t i = 0; i < kRows; ++i)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(buffers.turned.data() + (j + i) * kRows), block[i]);
            }
            const std::size_t origin = wide.nLow + narrow.nLow;
            for (std::size_t d = narrow.nBegin; d < narrow.nEnd; ++d) {
                const BatchTap& tap = table.taps[d];
                const std::uint32_t* at = buffers.turned.data() + (tap.nFirst - origin) * kRows;
                __m256i pixel = opaque;
                for (int c = 0; c < 3; ++c)
                    pixel = _mm256_or_si256(
                        pixel,
                        _mm256_slli_epi32(AverageChannel(at + c * kRows, tap, middleWeight, inverse, half), 8 * c));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(buffers.columns.data() + (d - narrow.nBegin) * kRows),
                                    pixel);
            }
            for (std::size_t d = narrow.nBegin; d < narrow.nEnd; d += kRows) {
                __m256i block[kRows];
                for (std::size_t i = 0; i < kRows; ++i)
                    block[i] = _mm256_loadu_si256(
                        reinterpret_cast<const __m256i*>(buffers.columns.data() + (d - narrow.nBegin + i) * kRows));
                Transpose(block);
                const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(narrow.nEnd - d)), lanes);
                for (std::size_t b = 0; b < nRows; ++b)
                    _mm256_maskstore_epi32(reinterpret_cast<int*>(buffers.pixels.data() + b * table.taps.size() + d),
                                           mask, block[b]);
            }
        }
    }
    CopyBatchRows(job, table, r0, nRows, buffers);
}

} // namespace

void AverageInBatches(const StretchJob& job, std::size_t begin, std::size_t end)
{
    const BatchColumns& table = *job.pBatch;
    thread_local BatchBuffers buffers;
    const std::size_t stride = FitBuffers(buffers, table);
    for (std::size_t r = begin; r < end; r += kRows)
        AverageBatch(job, table, r, std::min(kRows, end - r), buffers, stride);
}

#else

void AverageInBatches(const StretchJob&, std::size_t, std::size_t) {}

#endif

} // namespace pixels
