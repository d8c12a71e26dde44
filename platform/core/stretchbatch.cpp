#include "platform/core/stretchbatch.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUARNEL_BATCH_AVERAGE 1
// GCC 12's AVX-512 intrinsics start each result from a deliberately
// undefined vector, which its own maybe-uninitialized check then reports.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace platform {

namespace {

// Values a wide piece sums for sixteen rows (up to 2 MiB of sums: whole rows
// of most pictures, which the processor fetches ahead best), and a narrow
// piece turns (24 KiB, inside the first-level cache).
constexpr std::size_t kWideValues = 32768;
constexpr std::size_t kNarrowValues = 384;
// Rows between the first and last that 16-bit sums can add: 257 x 255 fits.
constexpr LONG kMostRowsSummed = 259;
// How far ahead of the sums each source row is fetched.
constexpr std::size_t kPrefetch = 1024;

// Cuts columns [begin, end) into ranges of at most `most` values, a column
// whose own values are more taking a range alone. Values are counted from
// `origin`.
std::vector<ColumnRange> CutColumns(const std::vector<BatchTap>& taps, std::size_t begin, std::size_t end,
                                    std::size_t most, std::size_t origin)
{
    std::vector<ColumnRange> ranges;
    ColumnRange range{begin, begin, 0, 0};
    bool bEmpty = true;
    for (std::size_t d = begin; d < end; ++d) {
        const std::size_t low = taps[d].nFirst - origin;
        const std::size_t high = low + 3 * std::size_t{taps[d].nCount};
        if (!bEmpty && std::max(high, range.nHigh) - range.nLow > most) {
            ranges.push_back(range);
            range = ColumnRange{d, d, low, high};
        }
        if (bEmpty) {
            range.nLow = low;
            range.nHigh = high;
            bEmpty = false;
        }
        range.nHigh = std::max(range.nHigh, high);
        range.nEnd = d + 1;
    }
    if (!bEmpty)
        ranges.push_back(range);
    return ranges;
}

} // namespace

#if defined(QUARNEL_BATCH_AVERAGE)

#define QUARNEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))
#define QUARNEL_AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline)) inline

namespace {

bool HasWideVectors()
{
    static const bool bHas = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    return bHas;
}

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

// Thirty-two column sums of one destination row, from its source rows:
// the rows between the first and the last added in 16 bits, then all
// weighted in 32. Bytes past `mask` read as 0 and are never touched.
QUARNEL_AVX512_INLINE void SumRowBlock(std::uint32_t* out, const BYTE* const* rows, LONG count, std::size_t k,
                                       __mmask32 mask, __m512i wFirst, __m512i wMiddle, __m512i wLast)
{
    __m512i middle = _mm512_setzero_si512();
    for (LONG i = 0; i < count; ++i)
        _mm_prefetch(reinterpret_cast<const char*>(rows[i] + k + kPrefetch), _MM_HINT_T0);
    for (LONG i = 1; i + 1 < count; ++i)
        middle = _mm512_add_epi16(middle, _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(mask, rows[i] + k)));
    const __m256i first = _mm256_maskz_loadu_epi8(mask, rows[0] + k);
    const __m256i last = _mm256_maskz_loadu_epi8(mask, rows[count - 1] + k);
    const __m512i sums[2] = {
        _mm512_add_epi32(
            _mm512_add_epi32(_mm512_mullo_epi32(_mm512_cvtepu8_epi32(_mm256_castsi256_si128(first)), wFirst),
                             _mm512_mullo_epi32(_mm512_cvtepu8_epi32(_mm256_castsi256_si128(last)), wLast)),
            _mm512_mullo_epi32(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(middle)), wMiddle)),
        _mm512_add_epi32(
            _mm512_add_epi32(_mm512_mullo_epi32(_mm512_cvtepu8_epi32(_mm256_extracti128_si256(first, 1)), wFirst),
                             _mm512_mullo_epi32(_mm512_cvtepu8_epi32(_mm256_extracti128_si256(last, 1)), wLast)),
            _mm512_mullo_epi32(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(middle, 1)), wMiddle)),
    };
    _mm512_storeu_si512(out + k, sums[0]);
    _mm512_storeu_si512(out + k + 16, sums[1]);
}

// The column sums [0, n) of one destination row, and 0 up to the next
// multiple of 32.
QUARNEL_AVX512 void SumRow(std::uint32_t* out, const BYTE* const* rows, const Span& span, std::size_t n)
{
    const LONG count = span.nCount;
    const __m512i wFirst = _mm512_set1_epi32(static_cast<int>(span.nFirstWeight));
    const __m512i wMiddle = _mm512_set1_epi32(static_cast<int>(span.nMiddleWeight));
    // A single row is its own last: its weight is counted once.
    const __m512i wLast = _mm512_set1_epi32(count > 1 ? static_cast<int>(span.nLastWeight) : 0);
    std::size_t k = 0;
    for (; k + 32 <= n; k += 32)
        SumRowBlock(out, rows, count, k, ~__mmask32{0}, wFirst, wMiddle, wLast);
    if (k < n)
        SumRowBlock(out, rows, count, k, static_cast<__mmask32>((std::uint64_t{1} << (n - k)) - 1), wFirst, wMiddle,
                    wLast);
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

struct BatchBuffers {
    std::vector<std::uint32_t> sums;    // kBatchRows rows of a wide piece's sums
    std::vector<std::uint32_t> turned;  // a narrow piece's sums, sixteen rows a value
    std::vector<std::uint32_t> columns; // a narrow piece's pixels, sixteen rows a column
};

QUARNEL_AVX512 void AverageBatch(const Stretch& st, const BatchColumns& table, std::size_t r0, std::size_t nRows,
                                 BatchBuffers& buffers, std::size_t stride)
{
    const __m512d middleWeight = _mm512_set1_pd(table.fMiddle);
    const __m512d inverse = _mm512_set1_pd(st.fInverse);
    // A quotient short of a half lies at least 1 / divisor >= 2^-40 below
    // it, and the products err by at most 2^-44: the nudge lies between.
    const __m512d half = _mm512_set1_pd(0.5 + 2e-13);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const std::size_t low = static_cast<std::size_t>(st.columns.nLow) * 3;
    const BYTE* rows[kMostRowsSummed];
    for (std::size_t w = 0; w < table.wide.size(); ++w) {
        const ColumnRange& wide = table.wide[w];
        const std::size_t n = wide.nHigh - wide.nLow;
        for (std::size_t b = 0; b < nRows; ++b) {
            const Span& span = st.rows.spans[r0 + b];
            std::uint32_t* out = buffers.sums.data() + b * stride;
            if (span.nCount == 0) {
                std::fill(out, out + n, 0u);
                continue;
            }
            for (LONG i = 0; i < span.nCount; ++i)
                rows[i] = st.source->Row(span.nFirst + i) + low + wide.nLow;
            SumRow(out, rows, span, n);
        }
        for (const ColumnRange& narrow : table.narrow[w]) {
            const std::size_t values = narrow.nHigh - narrow.nLow;
            for (std::size_t j = 0; j < values; j += 16) {
                __m512i block[16];
                for (std::size_t b = 0; b < kBatchRows; ++b)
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
                    _mm512_mask_storeu_epi32(DestRow(st, r0 + b) + d * 4, mask, block[b]);
            }
        }
    }
}

} // namespace

std::unique_ptr<BatchColumns> MakeBatchColumns(const Stretch& st)
{
    if (!HasWideVectors() || st.source->nPixelBytes != 3 || st.dest->nPixelBytes != 4 || st.nDivisor == 1)
        return nullptr;
    std::uint32_t nMostColumns = 0;
    for (const Span& span : st.rows.spans)
        if (span.nCount > kMostRowsSummed)
            return nullptr;
    auto table = std::make_unique<BatchColumns>();
    table->fMiddle = 0;
    const std::size_t low = static_cast<std::size_t>(st.columns.nLow) * 3;
    table->taps.reserve(st.columns.spans.size());
    for (const Span& span : st.columns.spans) {
        BatchTap tap;
        if (span.nCount > 0) {
            tap.nFirst = static_cast<std::uint32_t>(static_cast<std::size_t>(span.nFirst) * 3 - low);
            tap.nCount = static_cast<std::uint32_t>(span.nCount);
            tap.fFirst = span.nFirstWeight;
            tap.fLast = span.nCount > 1 ? span.nLastWeight : 0;
            table->fMiddle = span.nMiddleWeight;
            nMostColumns = std::max(nMostColumns, tap.nCount);
        } else if (!table->taps.empty()) {
            // Outside the source: weighted nothing, reading where its
            // neighbour reads, so that its piece needs no values of its own.
            tap.nFirst = table->taps.back().nFirst;
        }
        table->taps.push_back(tap);
    }
    // Columns outside the source before the first inside read where it reads.
    const auto inside = std::find_if(st.columns.spans.begin(), st.columns.spans.end(),
                                     [](const Span& span) { return span.nCount > 0; });
    if (inside == st.columns.spans.end())
        return nullptr;
    const std::size_t firstInside = static_cast<std::size_t>(inside - st.columns.spans.begin());
    for (std::size_t d = 0; d < firstInside; ++d)
        table->taps[d].nFirst = table->taps[firstInside].nFirst;
    // The columns between a first and a last are added in 32 bits.
    const std::uint64_t mostSum = std::uint64_t{255} * st.rows.nDivisor * nMostColumns;
    if (mostSum >= (std::uint64_t{1} << 32))
        return nullptr;
    table->wide = CutColumns(table->taps, 0, table->taps.size(), kWideValues, 0);
    for (const ColumnRange& wide : table->wide) {
        table->nWidestValues = std::max(table->nWidestValues, wide.nHigh - wide.nLow);
        table->narrow.push_back(CutColumns(table->taps, wide.nBegin, wide.nEnd, kNarrowValues, wide.nLow));
        for (ColumnRange& narrow : table->narrow.back()) {
            table->nMostNarrowValues = std::max(table->nMostNarrowValues, narrow.nHigh - narrow.nLow);
            table->nMostColumns = std::max(table->nMostColumns, narrow.nEnd - narrow.nBegin);
        }
    }
    return table;
}

void AverageInBatches(const Stretch& st, std::size_t begin, std::size_t end)
{
    const BatchColumns& table = *st.pBatch;
    // Kept by each thread across calls, so that a resize does not fault in
    // fresh pages for every frame. Sized so that a block turned past a
    // piece's end still reads inside.
    thread_local BatchBuffers buffers;
    const std::size_t stride = (table.nWidestValues + 31) / 32 * 32 + 32;
    const auto fit = [](std::vector<std::uint32_t>& v, std::size_t n) {
        if (v.size() < n)
            v.assign(n, 0);
    };
    fit(buffers.sums, kBatchRows * stride);
    fit(buffers.turned, ((table.nMostNarrowValues + 15) / 16 * 16) * 16);
    fit(buffers.columns, ((table.nMostColumns + 15) / 16 * 16) * 16);
    for (std::size_t r = begin; r < end; r += kBatchRows)
        AverageBatch(st, table, r, std::min(kBatchRows, end - r), buffers, stride);
}

#else

std::unique_ptr<BatchColumns> MakeBatchColumns(const Stretch&)
{
    return nullptr;
}

void AverageInBatches(const Stretch&, std::size_t, std::size_t) {}

#endif

} // namespace platform
