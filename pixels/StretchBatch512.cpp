// The batched average on AVX-512: sixteen destination rows a batch, one
// 512-bit vector holding one value of each.
#include "pixels/StretchBatchKernels.h"

#include <algorithm>
#include <vector>

#if defined(QUARNEL_BATCH_VECTORS)
// GCC 12's AVX-512 intrinsics start each result from a deliberately
// undefined vector, which its own maybe-uninitialized check then reports.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace pixels {

#if defined(QUARNEL_BATCH_VECTORS)

#define QUARNEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))
#define QUARNEL_AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline)) inline

namespace {

constexpr std::size_t kRows = 16;

// Sixteen rows of sixteen 32-bit values turned on their side: value i of
// row j becomes value j of row i.
QUARNEL_AVX512_INLINE void Transpose(__m512i r[16])
{
    __m512i t[16];
    for (int i = 0; i < 16; i += 2) {
        t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 16; i += 4) {
        r[i] = _mm512_unpacklo_epi64(t[i], t[i + 2]);
        r[i + 1] = _mm512_unpackhi_epi64(t[i], t[i + 2]);
        r[i + 2] = _mm512_unpacklo_epi64(t[i + 1], t[i + 3]);
        r[i + 3] = _mm512_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    // Now lane L of r[4g + m] holds value 4L + m of rows 4g .. 4g + 3;
    // value v's row is made of those lanes of the four groups.
    for (int i = 0; i < 4; ++i) {
        t[i] = _mm512_shuffle_i32x4(r[i], r[i + 4], 0x88);
        t[i + 4] = _mm512_shuffle_i32x4(r[i], r[i + 4], 0xDD);
        t[i + 8] = _mm512_shuffle_i32x4(r[i + 8], r[i + 12], 0x88);
        t[i + 12] = _mm512_shuffle_i32x4(r[i + 8], r[i + 12], 0xDD);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm512_shuffle_i32x4(t[i], t[i + 8], 0x88);
        r[i + 8] = _mm512_shuffle_i32x4(t[i], t[i + 8], 0xDD);
        r[i + 4] = _mm512_shuffle_i32x4(t[i + 4], t[i + 12], 0x88);
        r[i + 12] = _mm512_shuffle_i32x4(t[i + 4], t[i + 12], 0xDD);
    }
}

// Sixty-four column sums of one destination row, from its source rows:
// the rows between the first and the last added in 16 bits and weighted in
// 32; the first and last rows' bytes paired value by value, (first, last),
// and weighted in one multiply-add. Bytes past `mask` read as 0 and are
// never touched.
QUARNEL_AVX512_INLINE void SumRowBlock(std::uint32_t* out, const std::uint8_t* const* rows, std::int32_t count,
                                       std::size_t k, __mmask64 mask, __m512i wPair, __m512i wMiddle,
                                       const __m512i pairs[2])
{
    const auto low = static_cast<__mmask32>(mask);
    const auto high = static_cast<__mmask32>(mask >> 32);
    for (std::int32_t i = 0; i < count; ++i)
        _mm_prefetch(reinterpret_cast<const char*>(rows[i] + k + kPrefetch), _MM_HINT_T0);
    __m512i middle[2] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
    for (std::int32_t i = 1; i + 1 < count; ++i) {
        middle[0] = _mm512_add_epi16(middle[0], _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(low, rows[i] + k)));
        middle[1] = _mm512_add_epi16(middle[1], _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(high, rows[i] + k + 32)));
    }
    const __m512i first = _mm512_maskz_loadu_epi8(mask, rows[0] + k);
    const __m512i last = _mm512_maskz_loadu_epi8(mask, rows[count - 1] + k);
    // The bytes paired within each 128-bit lane, put in the order of the
    // values, and widened into 16-bit pairs.
    const __m512i low8 = _mm512_unpacklo_epi8(first, last);
    const __m512i high8 = _mm512_unpackhi_epi8(first, last);
    const __m512i lanes[2] = {_mm512_permutex2var_epi64(low8, pairs[0], high8),
                              _mm512_permutex2var_epi64(low8, pairs[1], high8)};
    for (int q = 0; q < 4; ++q) {
        const __m512i pair = _mm512_cvtepu8_epi16(q % 2 == 0 ? _mm512_castsi512_si256(lanes[q / 2])
                                                             : _mm512_extracti64x4_epi64(lanes[q / 2], 1));
        const __m256i half =
            q % 2 == 0 ? _mm512_castsi512_si256(middle[q / 2]) : _mm512_extracti64x4_epi64(middle[q / 2], 1);
        const __m512i sum =
            _mm512_add_epi32(_mm512_madd_epi16(pair, wPair), _mm512_mullo_epi32(_mm512_cvtepu16_epi32(half), wMiddle));
        _mm512_storeu_si512(out + k + 16 * q, sum);
    }
}

// The column sums [0, n) of one destination row, and 0 up to the next
// multiple of 64.
QUARNEL_AVX512 void SumRow(std::uint32_t* out, const std::uint8_t* const* rows, const Span& span, std::size_t n)
{
    const std::int32_t count = span.nCount;
    // A single row is its own last: its weight is counted once.
    const std::uint32_t lastWeight = count > 1 ? span.nLastWeight : 0;
    const __m512i wPair = _mm512_set1_epi32(static_cast<int>(lastWeight << 16 | span.nFirstWeight));
    const __m512i wMiddle = _mm512_set1_epi32(static_cast<int>(span.nMiddleWeight));
    // Lane q of the low unpack pairs values 16q .. 16q + 7, lane q of the
    // high one 16q + 8 .. 16q + 15: these picks of 64-bit halves put lanes 0
    // and 1 (then 2 and 3) of both in the order of the values.
    const __m512i pairs[2] = {_mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11),
                              _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15)};
    std::size_t k = 0;
    for (; k + 64 <= n; k += 64)
        SumRowBlock(out, rows, count, k, ~__mmask64{0}, wPair, wMiddle, pairs);
    if (k < n)
        SumRowBlock(out, rows, count, k, (std::uint64_t{1} << (n - k)) - 1, wPair, wMiddle, pairs);
}

// The low (h = 0) or high eight of sixteen 32-bit values, as doubles.
QUARNEL_AVX512_INLINE __m512d Doubles(__m512i v, int h)
{
    return _mm512_cvtepu32_pd(h == 0 ? _mm512_castsi512_si256(v) : _mm512_extracti64x4_epi64(v, 1));
}

// One channel of one destination column for the sixteen rows: the weighted
// sum of the sums it covers, divided and rounded half up, as the plain path
// does.
QUARNEL_AVX512_INLINE __m512i AverageChannel(const std::uint32_t* at, const BatchTap& tap, __m512d middleWeight,
                                             __m512d inverse, __m512d half)
{
    __m512i middle = _mm512_setzero_si512();
    for (std::uint32_t t = 1; t + 1 < tap.nCount; ++t)
        middle = _mm512_add_epi32(middle, _mm512_loadu_si512(at + std::size_t{t} * 48));
    const __m512i first = _mm512_loadu_si512(at);
    const __m512i last = _mm512_loadu_si512(at + std::size_t{tap.nCount - 1} * 48);
    const __m512d wFirst = _mm512_set1_pd(tap.fFirst);
    const __m512d wLast = _mm512_set1_pd(tap.fLast);
    __m256i levels[2];
    for (int h = 0; h < 2; ++h) {
        // Every product and sum is an integer below 2^53: exact.
        const __m512d total =
            _mm512_fmadd_pd(Doubles(first, h), wFirst,
                            _mm512_fmadd_pd(Doubles(middle, h), middleWeight, _mm512_mul_pd(Doubles(last, h), wLast)));
        levels[h] = _mm512_cvttpd_epu32(_mm512_fmadd_pd(total, inverse, half));
    }
    return _mm512_inserti64x4(_mm512_castsi256_si512(levels[0]), levels[1], 1);
}

QUARNEL_AVX512 void AverageBatch(const StretchJob& job, const BatchColumns& table, std::size_t r0, std::size_t nRows,
                                 BatchBuffers& buffers, std::size_t stride)
{
    const __m512d middleWeight = _mm512_set1_pd(table.fMiddle);
    const __m512d inverse = _mm512_set1_pd(job.quotient.fInverse);
    const __m512d half = _mm512_set1_pd(kHalfUp);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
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
            for (std::size_t j = 0; j < values; j += 16) {
                __m512i block[16];
                for (std::size_t b = 0; b < kRows; ++b)
                    block[b] = _mm512_loadu_si512(buffers.sums.data() + b * stride + narrow.nLow + j);
                Transpose(block);
                for (std::size_t i = 0; i < 16; ++i)
                    _mm512_storeu_si512(buffers.turned.data() + (j + i) * 16, block[i]);
            }
            const std::size_t origin = wide.nLow + narrow.nLow;
            for (std::size_t d = narrow.nBegin; d < narrow.nEnd; ++d) {
                const BatchTap& tap = table.taps[d];
                const std::uint32_t* at = buffers.turned.data() + (tap.nFirst - origin) * 16;
                __m512i pixel = opaque;
                for (int c = 0; c < 3; ++c)
                    pixel = _mm512_or_si512(
                        pixel, _mm512_slli_epi32(AverageChannel(at + c * 16, tap, middleWeight, inverse, half), 8 * c));
                _mm512_storeu_si512(buffers.columns.data() + (d - narrow.nBegin) * 16, pixel);
            }
            // Turned back: sixteen columns of sixteen rows at a time.
            for (std::size_t d = narrow.nBegin; d < narrow.nEnd; d += 16) {
                __m512i block[16];
                for (std::size_t i = 0; i < 16; ++i)
                    block[i] = _mm512_loadu_si512(buffers.columns.data() + (d - narrow.nBegin + i) * 16);
                Transpose(block);
                const std::size_t n16 = std::min<std::size_t>(16, narrow.nEnd - d);
                const __mmask16 mask = static_cast<__mmask16>((1u << n16) - 1);
                for (std::size_t b = 0; b < nRows; ++b)
                    _mm512_mask_storeu_epi32(buffers.pixels.data() + b * table.taps.size() + d, mask, block[b]);
            }
        }
    }
    CopyBatchRows(job, table, r0, nRows, buffers);
}

} // namespace

void AverageBatches512(const StretchJob& job, std::size_t begin, std::size_t end)
{
    const BatchColumns& table = *job.pBatch;
    thread_local BatchBuffers buffers;
    const std::size_t stride = FitBuffers(buffers, table, kRows);
    for (std::size_t r = begin; r < end; r += kRows)
        AverageBatch(job, table, r, std::min(kRows, end - r), buffers, stride);
}

#else

void AverageBatches512(const Stretch&, std::size_t, std::size_t) {}

#endif

} // namespace pixels
