// Lab to limited RGB for runs of pixels: the vector form where the
// processor has it (render/LabVectorForm.cpp, which also holds the argument
// for why its bytes are the exact formula's), else the exact formula.
#include "render/LabFast.h"

#include "render/ColorFormulas.h"
#include "render/LabVectorForm.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// One channel of eight pixels of three bytes each: the bytes at offset k
// of lo's 16 and hi's 8, picked by the two shuffles.
__attribute__((target("avx2,fma"), always_inline)) inline __m256i ThreeByteChannel(__m128i lo, __m128i hi,
                                                                                   __m128i pickLo, __m128i pickHi)
{
    return _mm256_cvtepu8_epi32(_mm_or_si128(_mm_shuffle_epi8(lo, pickLo), _mm_shuffle_epi8(hi, pickHi)));
}

// Samples of pixels of exactly three bytes, eight pixels (24 bytes) at a
// time; returns how many pixels it did. Only where the vector form runs.
__attribute__((target("avx2,fma"))) int UnpackThreeByteSamples(const std::uint8_t* p, int count, std::int32_t* L,
                                                               std::int32_t* a, std::int32_t* b)
{
    const __m128i pickLoL = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pickHiL = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pickLoA = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pickHiA = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pickLoB = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pickHiB = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i offset = _mm256_set1_epi32(128);
    int i = 0;
    for (; i + 8 <= count; i += 8, p += 24) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
        const __m256i v = ThreeByteChannel(lo, hi, pickLoL, pickHiL);
        // 25v / 64 rounded down, as LabFromEightBitSamples.
        const __m256i lightness = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(v, 4), _mm256_slli_epi32(v, 3)), v), 6);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(L + i), lightness);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + i),
                            _mm256_sub_epi32(ThreeByteChannel(lo, hi, pickLoA, pickHiA), offset));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i),
                            _mm256_sub_epi32(ThreeByteChannel(lo, hi, pickLoB, pickHiB), offset));
    }
    return i;
}

} // namespace

#else

namespace {

int UnpackThreeByteSamples(const std::uint8_t*, int, std::int32_t*, std::int32_t*, std::int32_t*)
{
    return 0;
}

} // namespace

#endif

namespace render {

pixels::Rgb ExactLabColor(std::int32_t L, std::int32_t a, std::int32_t b)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    LabToRgb(L, a, b, red, green, blue);
    return LimitedRgb(red, green, blue);
}

namespace {

void Colors(const std::int32_t* L, const std::int32_t* a, const std::int32_t* b, int count, bool bCheckRange,
            pixels::Rgb* colors)
{
    if (count <= 0)
        return;
    if (LabVectorFormAvailable()) {
        LabVectorColors(L, a, b, count, bCheckRange, colors);
        return;
    }
    for (int i = 0; i < count; ++i)
        colors[i] = ExactLabColor(L[i], a[i], b[i]);
}

} // namespace

void LabToLimitedColors(const std::int32_t* L, const std::int32_t* a, const std::int32_t* b, int count,
                        pixels::Rgb* colors)
{
    Colors(L, a, b, count, true, colors);
}

namespace {

// The colours of count pixels of 8-bit samples, a piece at a time:
// unpack(done, n, L, a, b) gives the Lab values of pixels done.. done+n-1.
// Samples of 8 bits always give L 0..99 and a, b -128..127.
template <typename Unpack> void EightBitColors(int count, pixels::Rgb* colors, Unpack unpack)
{
    constexpr int kPiece = 256;
    std::int32_t L[kPiece];
    std::int32_t a[kPiece];
    std::int32_t b[kPiece];
    for (int done = 0; done < count; done += kPiece) {
        const int n = std::min(kPiece, count - done);
        unpack(done, n, L, a, b);
        Colors(L, a, b, n, false, colors + done);
    }
}

} // namespace

void LabSamplesToLimitedColors(const std::uint8_t* pSamples, std::int64_t nStep, int count, pixels::Rgb* colors)
{
    EightBitColors(count, colors,
                   [pSamples, nStep](int done, int n, std::int32_t* L, std::int32_t* a, std::int32_t* b) {
                       const std::uint8_t* p = pSamples + done * nStep;
                       int i = nStep == 3 && LabVectorFormAvailable() ? UnpackThreeByteSamples(p, n, L, a, b) : 0;
                       for (; i < n; ++i) {
                           const std::uint8_t* q = p + i * nStep;
                           LabFromEightBitSamples(q[0], q[1], q[2], L[i], a[i], b[i]);
                       }
                   });
}

void LabPlanesToLimitedColors(const std::uint8_t* const* pPlanes, int count, pixels::Rgb* colors)
{
    EightBitColors(count, colors, [pPlanes](int done, int n, std::int32_t* L, std::int32_t* a, std::int32_t* b) {
        for (int i = 0; i < n; ++i)
            LabFromEightBitSamples(pPlanes[0][done + i], pPlanes[1][done + i], pPlanes[2][done + i], L[i], a[i], b[i]);
    });
}

} // namespace render
