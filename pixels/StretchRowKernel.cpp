#include "pixels/StretchRowKernel.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUARNEL_PERMUTE_VECTORS 1
// GCC 12's AVX-512 intrinsics start each result from a deliberately
// undefined vector, which its own maybe-uninitialized check then reports.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace pixels {

namespace {

// Five pixels' values a vector, its last lane idle: five pixels reach
// less far than five and a third, so more reductions fit a window.
constexpr std::size_t kValues = 15;
constexpr std::size_t kWindow = 128;     // source bytes a vector's permutes choose from
constexpr std::size_t kGroupPixels = 15; // destination pixels of three vectors

// The weight of a span's i-th source pixel.
std::int16_t WeightOf(const Span& span, std::int32_t i)
{
    if (i >= span.nCount)
        return 0;
    const std::uint32_t weight = i == 0                 ? span.nFirstWeight
                                 : i == span.nCount - 1 ? span.nLastWeight
                                                        : span.nMiddleWeight;
    return static_cast<std::int16_t>(weight);
}

// Bytes [from, from + 64) of a row that lie inside its first `inside` bytes.
std::uint64_t LoadMask(std::size_t from, std::size_t inside)
{
    if (from >= inside)
        return 0;
    const std::size_t n = inside - from;
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

} // namespace

std::unique_ptr<RowKernelColumns> MakeRowKernelColumns(const StretchJob& job)
{
    if (job.pSource->nPixelBytes != 3 || job.pDest->nPixelBytes != 4 || job.quotient.nDivisor == 1)
        return nullptr;
    for (const Span& span : job.rows.spans)
        if (span.nCount > kMostPermutedPixels)
            return nullptr;
    // A value's 16-bit weights, and the 32-bit sums of its first, middle
    // and last rows: at most eight middle rows of 255 times the divisor.
    if (std::uint64_t{255} * (kMostPermutedPixels - 2) * job.columns.nDivisor >= (std::uint64_t{1} << 31))
        return nullptr;
    const std::vector<Span>& columns = job.columns.spans;
    std::int32_t nMostCount = 1;
    for (const Span& span : columns) {
        nMostCount = std::max(nMostCount, span.nCount);
        if (span.nCount > kMostPermutedPixels || span.nFirstWeight > 32767 || span.nMiddleWeight > 32767 ||
            span.nLastWeight > 32767)
            return nullptr;
    }
    auto table = std::make_unique<RowKernelColumns>();
    table->nSteps = static_cast<std::size_t>(nMostCount + 1) / 2;
    table->nGroups = (columns.size() + kGroupPixels - 1) / kGroupPixels;
    const std::size_t vectors = 3 * table->nGroups;
    table->bases.assign(vectors, 0);
    table->loads.assign(2 * vectors, 0);
    table->indices.assign(64 * vectors, 0);
    table->weights.assign(32 * table->nSteps * vectors, 0);
    const std::size_t inside = static_cast<std::size_t>(job.pSource->nWidth) * 3;
    for (std::size_t v = 0; v < vectors; ++v) {
        const std::size_t o0 = v * kValues;
        const std::size_t o1 = std::min(o0 + kValues, 3 * columns.size());
        // Read from the first source pixel a value of the vector covers;
        // columns outside the source cover none and weigh nothing.
        std::size_t base = 0;
        for (std::size_t o = o0; o < o1; ++o)
            if (columns[o / 3].nCount > 0) {
                base = static_cast<std::size_t>(columns[o / 3].nFirst) * 3;
                break;
            }
        table->bases[v] = static_cast<std::uint32_t>(base);
        table->loads[2 * v] = LoadMask(base, inside);
        table->loads[2 * v + 1] = LoadMask(base + 64, inside);
        for (std::size_t o = o0; o < o1; ++o) {
            const Span& span = columns[o / 3];
            if (span.nCount == 0)
                continue;
            const std::size_t j = o - o0;
            const std::size_t first = static_cast<std::size_t>(span.nFirst) * 3 + o % 3 - base;
            if (first + 3 * static_cast<std::size_t>(span.nCount - 1) >= kWindow)
                return nullptr;
            // Step k reads pixels 2k and 2k + 1, six bytes on from step k - 1.
            table->indices[64 * v + 4 * j] = static_cast<std::uint8_t>(first);
            table->indices[64 * v + 4 * j + 2] = static_cast<std::uint8_t>((first + 3) % kWindow);
            for (std::size_t k = 0; k < table->nSteps; ++k) {
                std::int16_t* weights = table->weights.data() + 32 * (v * table->nSteps + k);
                weights[2 * j] = WeightOf(span, static_cast<std::int32_t>(2 * k));
                weights[2 * j + 1] = WeightOf(span, static_cast<std::int32_t>(2 * k + 1));
            }
        }
    }
    return table;
}

#if defined(QUARNEL_PERMUTE_VECTORS)

#define QUARNEL_PERMUTE __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vnni")))

namespace {

// How far ahead of its reads each source row is fetched: the processor's
// own fetching ahead does not keep up with up to ten rows read at once.
constexpr std::size_t kAhead = 1024;

// A row's bytes from an offset that may lie past its end: the loads there
// are masked and the fetches ahead never fault, but the address is made
// as a number, not by stepping a pointer outside its array.
inline const void* Past(const std::uint8_t* row, std::size_t offset)
{
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(row) + offset);
}

// Fetches the line of a row's bytes from an offset that may lie past its
// end, as one instruction on the row's address and the offset: with the
// address made apart, the compiler kept the addresses of all the rows'
// fetches in vector registers and took each out for its fetch, on the
// ports the permutes need (11 % slower, 8000 x 6000 into 1440 x 1080).
QUARNEL_PERMUTE inline void FetchAhead(const std::uint8_t* row, std::size_t offset)
{
    asm volatile("prefetcht0 (%0,%1)" : : "r"(row), "r"(offset));
}

// One destination row whose pixels cover R source rows.
template <int R>
QUARNEL_PERMUTE void AverageRow(const StretchJob& job, const RowKernelColumns& table, const Span& row,
                                std::uint8_t* out)
{
    const std::uint8_t* in[R];
    for (int i = 0; i < R; ++i)
        in[i] = job.pSource->Row(row.nFirst + i);
    const __mmask64 lowBytes = 0x5555555555555555ull;
    const __m512i six = _mm512_set1_epi8(6);
    // Three bytes a pixel spread to four, the fourth 255: pixel p of a
    // group is pixel p % 5 of its vector's sixteen bytes.
    alignas(64) static constexpr std::uint8_t kSpread[64] = {
        0,  1,  2,  0,  3,  4,  5,  0,  6,  7,  8,  0,  9,  10, 11, 0,  12, 13, 14, 0,  16, 17,
        18, 0,  19, 20, 21, 0,  22, 23, 24, 0,  25, 26, 27, 0,  28, 29, 30, 0,  32, 33, 34, 0,
        35, 36, 37, 0,  38, 39, 40, 0,  41, 42, 43, 0,  44, 45, 46, 0,  0,  0,  0,  0};
    const __m512i spread = _mm512_load_si512(kSpread);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512d first = _mm512_set1_pd(row.nFirstWeight);
    const __m512d middle = _mm512_set1_pd(row.nMiddleWeight);
    const __m512d last = _mm512_set1_pd(R > 1 ? row.nLastWeight : 0);
    const __m512d inverse = _mm512_set1_pd(job.quotient.fInverse);
    const __m512d half = _mm512_set1_pd(kHalfUp);
    const std::size_t steps = table.nSteps;
    const std::size_t width = job.columns.spans.size();
    for (std::size_t g = 0; g < table.nGroups; ++g) {
        __m128i values[3];
        for (std::size_t q = 0; q < 3; ++q) {
            const std::size_t v = 3 * g + q;
            const std::size_t base = table.bases[v];
            const __mmask64 lowLoad = table.loads[2 * v], highLoad = table.loads[2 * v + 1];
            // Masked loads cost more: only a row's last vectors take them.
            const bool whole = (lowLoad & highLoad) == ~__mmask64{0};
            __m512i low[R], high[R];
#pragma GCC unroll 10
            for (int i = 0; i < R; ++i) {
                if (whole) {
                    low[i] = _mm512_loadu_si512(in[i] + base);
                    high[i] = _mm512_loadu_si512(in[i] + base + 64);
                } else {
                    low[i] = _mm512_maskz_loadu_epi8(lowLoad, Past(in[i], base));
                    high[i] = _mm512_maskz_loadu_epi8(highLoad, Past(in[i], base + 64));
                }
                FetchAhead(in[i], base + kAhead);
                FetchAhead(in[i], base + kAhead + 64);
            }
            __m512i index = _mm512_loadu_si512(table.indices.data() + 64 * v);
            const std::int16_t* weights = table.weights.data() + 32 * steps * v;
            __m512i sumFirst = _mm512_setzero_si512(), sumMiddle = sumFirst, sumLast = sumFirst;
#pragma GCC unroll 5
            for (std::size_t k = 0; k < steps; ++k) {
                const __m512i weight = _mm512_loadu_si512(weights + 32 * k);
                sumFirst = _mm512_dpwssd_epi32(
                    sumFirst, _mm512_maskz_permutex2var_epi8(lowBytes, low[0], index, high[0]), weight);
                if (R > 1)
                    sumLast = _mm512_dpwssd_epi32(
                        sumLast, _mm512_maskz_permutex2var_epi8(lowBytes, low[R - 1], index, high[R - 1]), weight);
                if (R > 2) {
                    // The middle rows weigh the same: their bytes are added
                    // first, at most 8 x 255 in 16 bits.
                    __m512i bytes = _mm512_maskz_permutex2var_epi8(lowBytes, low[1], index, high[1]);
#pragma GCC unroll 10
                    for (int i = 2; i < R - 1; ++i)
                        bytes =
                            _mm512_add_epi16(bytes, _mm512_maskz_permutex2var_epi8(lowBytes, low[i], index, high[i]));
                    sumMiddle = _mm512_dpwssd_epi32(sumMiddle, bytes, weight);
                }
                index = _mm512_add_epi8(index, six);
            }
            __m256i quotients[2];
            for (int h = 0; h < 2; ++h) {
                const __m256i f = h == 0 ? _mm512_castsi512_si256(sumFirst) : _mm512_extracti64x4_epi64(sumFirst, 1);
                const __m256i m = h == 0 ? _mm512_castsi512_si256(sumMiddle) : _mm512_extracti64x4_epi64(sumMiddle, 1);
                const __m256i l = h == 0 ? _mm512_castsi512_si256(sumLast) : _mm512_extracti64x4_epi64(sumLast, 1);
                __m512d total = _mm512_mul_pd(_mm512_cvtepi32_pd(f), first);
                total = _mm512_fmadd_pd(_mm512_cvtepi32_pd(m), middle, total);
                total = _mm512_fmadd_pd(_mm512_cvtepi32_pd(l), last, total);
                quotients[h] = _mm512_cvttpd_epi32(_mm512_fmadd_pd(total, inverse, half));
            }
            values[q] = _mm512_cvtepi32_epi8(_mm512_inserti64x4(_mm512_castsi256_si512(quotients[0]), quotients[1], 1));
        }
        __m512i bytes = _mm512_inserti32x4(_mm512_castsi128_si512(values[0]), values[1], 1);
        bytes = _mm512_inserti32x4(bytes, values[2], 2);
        const __m512i pixels =
            _mm512_or_si512(_mm512_maskz_permutexvar_epi8(0x7777777777777777ull, spread, bytes), opaque);
        const std::size_t left = std::min(kGroupPixels, width - kGroupPixels * g);
        _mm512_mask_storeu_epi32(out + kGroupPixels * 4 * g, static_cast<__mmask16>((1u << left) - 1), pixels);
    }
}

using RowKernel = void (*)(const StretchJob&, const RowKernelColumns&, const Span&, std::uint8_t*);
constexpr RowKernel kKernels[kMostPermutedPixels] = {AverageRow<1>, AverageRow<2>, AverageRow<3>, AverageRow<4>,
                                                     AverageRow<5>, AverageRow<6>, AverageRow<7>, AverageRow<8>,
                                                     AverageRow<9>, AverageRow<10>};

} // namespace

void AverageByPermutes(const StretchJob& job, std::size_t begin, std::size_t end)
{
    const std::size_t width = job.columns.spans.size();
    for (std::size_t r = begin; r < end; ++r) {
        const Span& row = job.rows.spans[r];
        std::uint8_t* out = DestRow(job, r);
        if (row.nCount == 0) {
            // Outside the source: black.
            static constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0xFF};
            for (std::size_t d = 0; d < width; ++d)
                std::memcpy(out + 4 * d, kBlack, 4);
            continue;
        }
        kKernels[row.nCount - 1](job, *job.pRowKernel, row, out);
    }
}

#else

void AverageByPermutes(const StretchJob&, std::size_t, std::size_t) {}

#endif

} // namespace pixels
