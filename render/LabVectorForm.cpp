// The vector form of the Lab colours: eight pixels at a time in AVX2 code,
// with the exact per-pixel formula for every pixel it cannot prove.
//
// Why the fast form gives the exact formula's bytes. For one channel the
// exact formula (render/ColorFormulas.cpp) gives the byte
//     clamp(trunc(256 × E(r)), 0, 255),  E(r) = 1.055 r^(1/2.4) - 0.055
//     above 0.0031308, 12.92 r at or below it,
// where r is the channel's linear value. With v = 256 E(r) the byte is j
// exactly when j <= v < j + 1 (0 for any v < 1, 255 for any v >= 255), so
// it is decided by the one question "v >= j?" for the right j, and in the
// curved part that question needs no power at all:
//     v >= j  <=>  r^(5/12) >= Y_j = (j/256 + 0.055) / 1.055
//             <=>  r^5 >= Y_j^12,
// both sides products of r and of Y_j only. The fast form:
// 1. works out r in double precision from the Lab value as the formula
//    does, but cubing by multiplication, with fused multiply-adds and with
//    the XYZ scale factors folded into the matrix. Against the formula's r
//    (library pow for the cube, accurate to 1 ulp) each of the three
//    products moves by less than 2^-48 of S, the sum of their magnitudes,
//    which is at most 10.01 for L 0..100, a and b -128..127, and by less
//    than 2^-50 where the companding is straight: r moves by less than
//    1e-13 in all. The cube test (cube > 0.008856) cannot flip on that:
//    no reachable fx, fy or fz has its cube within 5e-5 of the threshold
//    (the test that walks every L, a and b checks it).
// 2. picks j, the whole number nearest to an estimate of v: the fourth
//    root t of r (two hardware reciprocal square roots, each within
//    1.5 × 2^-12, so t within 5.5e-4) put into a polynomial of degree 4
//    interpolating 256 E at the Chebyshev points of t in [0.2365, 1]. The
//    interpolation is within 0.16 of 256 E (the remainder bound of the
//    fifth derivative), the error of t adds at most 0.25, so the estimate
//    is within 0.41 of v and j within 0.91 of it: the byte is j - 1 or j.
//    Above r = 1 (t up to 1.58 in the range above) the polynomial rises
//    with a slope of at least 450, so the estimate stays above 255.5 and j
//    is 255, as the byte is, with v at least 1 above it. Below 0.0031308, j
//    is the rounded 12.92 × 256 × r; j is kept in 1..255.
// 3. answers "v >= j?" in single precision by comparing A = r^5 with
//    B = Y_j^12 (A = r with B = j / 3307.52 in the straight part), and
//    uses the answer only when A and B differ by more than 2^-17 × B.
//    With u = 2^-24, Y_j (two constants rounded once, one fused
//    multiply-add) is within 2u, so Y_j^12 within 35u; r^5 within 9u
//    (single-precision r included); the straight part within 3u. Step 1's
//    1e-13 is below 2^-30 of r (r > 0.0031308) or of B (B >= 1/3307.52),
//    and the formula's own roundings of pow, 1.055 and 0.055 move its
//    boundary by less than 2^-40. All together that is under 45u, less
//    than half the guard band: outside the band A and B compare as the
//    exact formula's v and j do. Inside it (about 3 pixels in 10,000),
//    and for Lab values outside the range above, the pixel takes the exact
//    formula.
// Near r = 0.0031308 itself, where the fast form and the formula might
// pick different sides, both sides give v between 10.34 and 10.37, far
// from a boundary, so both give 10. Nothing here depends on the build's floating-point
// flags: the fast form's operations are explicit instructions whose
// errors the bounds above already cover, and rounding to whole numbers is
// by an explicit rounding instruction.
#include "render/LabVectorForm.h"

#include "render/LabFast.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// The formula's constants, and the XYZ scale factors folded into the matrix.
constexpr double kOneOver116 = 0.008620689655172414;
constexpr double kSixteenOver116 = 0.13793103448275862;
constexpr double kOneOver7787 = 0.1284191601386927;
constexpr double kCubeThreshold = 0.008856;
constexpr double kWhiteX = 0.95047; // 95.047 × 0.01
constexpr double kWhiteZ = 1.08883; // 108.883 × 0.01

// The estimate of 256 E(r) from t = r^(1/4), lowest power first.
constexpr float kEstimate[5] = {-16.66081513656522f, 51.188126944243656f, 284.69494134751176f, -82.79851055680312f,
                                19.58207934903698f};
constexpr float kLinearThreshold = 0.0031308f;
constexpr float kYStep = static_cast<float>(1.0 / 270.08); // Y_j = j × kYStep + kYStart
constexpr float kYStart = static_cast<float>(0.055 / 1.055);
constexpr float kLinearScale = 3307.52f; // 12.92 × 256
constexpr float kLinearStep = static_cast<float>(1.0 / 3307.52);
constexpr float kGuard = 1.0f / 131072.0f; // 2^-17

struct Linear4 {
    __m256d r, g, b;
};

// fx, fy or fz through the inverse companding: the cube, or the straight
// part below the threshold.
__attribute__((target("avx2,fma"), always_inline)) inline __m256d InverseCompanding(__m256d t, __m256d cube)
{
    const __m256d straight =
        _mm256_fmadd_pd(t, _mm256_set1_pd(kOneOver7787), _mm256_set1_pd(-kSixteenOver116 * kOneOver7787));
    return _mm256_blendv_pd(straight, cube, _mm256_cmp_pd(cube, _mm256_set1_pd(kCubeThreshold), _CMP_GT_OQ));
}

__attribute__((target("avx2,fma"), always_inline)) inline __m256d Cube(__m256d t)
{
    return _mm256_mul_pd(_mm256_mul_pd(t, t), t);
}

__attribute__((target("avx2,fma"), always_inline)) inline __m256d MatrixRow(__m256d x, __m256d y, __m256d z, double kx,
                                                                            double ky, double kz)
{
    return _mm256_fmadd_pd(x, _mm256_set1_pd(kx),
                           _mm256_fmadd_pd(y, _mm256_set1_pd(ky), _mm256_mul_pd(z, _mm256_set1_pd(kz))));
}

__attribute__((target("avx2,fma"), always_inline)) inline Linear4 LinearRgb(__m128i L, __m128i a, __m128i b)
{
    const __m256d fy =
        _mm256_fmadd_pd(_mm256_cvtepi32_pd(L), _mm256_set1_pd(kOneOver116), _mm256_set1_pd(16.0 * kOneOver116));
    const __m256d fx = _mm256_fmadd_pd(_mm256_cvtepi32_pd(a), _mm256_set1_pd(0.002), fy);
    const __m256d fz = _mm256_fnmadd_pd(_mm256_cvtepi32_pd(b), _mm256_set1_pd(0.005), fy);
    __m256d x = Cube(fx);
    __m256d y = Cube(fy);
    __m256d z = Cube(fz);
    // Most groups lie above the threshold in all three; the others blend.
    const __m256d threshold = _mm256_set1_pd(kCubeThreshold);
    const __m256d allCubes =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x, threshold, _CMP_GT_OQ), _mm256_cmp_pd(y, threshold, _CMP_GT_OQ)),
                      _mm256_cmp_pd(z, threshold, _CMP_GT_OQ));
    if (_mm256_movemask_pd(allCubes) != 0xF) {
        x = InverseCompanding(fx, x);
        y = InverseCompanding(fy, y);
        z = InverseCompanding(fz, z);
    }
    return {MatrixRow(x, y, z, kWhiteX * 3.2406, -1.5372, -kWhiteZ * 0.4986),
            MatrixRow(x, y, z, -kWhiteX * 0.9689, 1.8758, kWhiteZ * 0.0415),
            MatrixRow(x, y, z, kWhiteX * 0.0557, -0.2040, kWhiteZ * 1.0570)};
}

__attribute__((target("avx2,fma"), always_inline)) inline __m256 Narrow(__m256d low, __m256d high)
{
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// The byte of one channel for eight linear values, with kUnsure added in
// the lanes whose answer lies inside the guard band.
constexpr int kUnsure = 0x100;

template <bool bAnyStraight>
__attribute__((target("avx2,fma"), always_inline)) inline __m256i ChannelLevel(__m256 r, __m256 straight)
{
    // Without straight lanes r is above the threshold already.
    const __m256 above = bAnyStraight ? _mm256_max_ps(r, _mm256_set1_ps(kLinearThreshold)) : r;
    const __m256 t = _mm256_rsqrt_ps(_mm256_rsqrt_ps(above));
    // In pairs (Estrin's scheme), for a shorter chain than Horner's.
    const __m256 t2 = _mm256_mul_ps(t, t);
    const __m256 low = _mm256_fmadd_ps(t, _mm256_set1_ps(kEstimate[1]), _mm256_set1_ps(kEstimate[0]));
    const __m256 high = _mm256_fmadd_ps(t, _mm256_set1_ps(kEstimate[3]), _mm256_set1_ps(kEstimate[2]));
    __m256 estimate = _mm256_fmadd_ps(t2, _mm256_fmadd_ps(t2, _mm256_set1_ps(kEstimate[4]), high), low);
    if (bAnyStraight)
        estimate = _mm256_blendv_ps(estimate, _mm256_mul_ps(r, _mm256_set1_ps(kLinearScale)), straight);
    // The curved part's estimates are above 10 already.
    if (bAnyStraight)
        estimate = _mm256_max_ps(estimate, _mm256_set1_ps(1.0f));
    estimate = _mm256_min_ps(estimate, _mm256_set1_ps(255.0f));
    const __m256 level = _mm256_round_ps(estimate, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);

    const __m256 Y = _mm256_fmadd_ps(level, _mm256_set1_ps(kYStep), _mm256_set1_ps(kYStart));
    const __m256 Y2 = _mm256_mul_ps(Y, Y);
    const __m256 Y4 = _mm256_mul_ps(Y2, Y2);
    const __m256 Y12 = _mm256_mul_ps(_mm256_mul_ps(Y4, Y4), Y4);
    const __m256 r2 = _mm256_mul_ps(above, above);
    const __m256 r5 = _mm256_mul_ps(_mm256_mul_ps(r2, r2), above);
    const __m256 A = bAnyStraight ? _mm256_blendv_ps(r5, r, straight) : r5;
    const __m256 B =
        bAnyStraight ? _mm256_blendv_ps(Y12, _mm256_mul_ps(level, _mm256_set1_ps(kLinearStep)), straight) : Y12;

    const __m256 difference = _mm256_sub_ps(A, B);
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), difference);
    const __m256 unsure = _mm256_cmp_ps(magnitude, _mm256_mul_ps(B, _mm256_set1_ps(kGuard)), _CMP_LE_OQ);
    // The sign bit of A - B spread over the lane: -1 below j, else 0.
    const __m256i below = _mm256_srai_epi32(_mm256_castps_si256(difference), 31);
    return _mm256_or_si256(_mm256_add_epi32(_mm256_cvttps_epi32(level), below),
                           _mm256_and_si256(_mm256_castps_si256(unsure), _mm256_set1_epi32(kUnsure)));
}

// Groups without a straight lane, the common case, skip its blends.
__attribute__((target("avx2,fma"), always_inline)) inline __m256i ChannelLevel(__m256 r)
{
    const __m256 straight = _mm256_cmp_ps(r, _mm256_set1_ps(kLinearThreshold), _CMP_LE_OQ);
    if (_mm256_movemask_ps(straight) == 0)
        return ChannelLevel<false>(r, straight);
    return ChannelLevel<true>(r, straight);
}

// Lanes whose Lab value is outside L 0..100, a and b -128..127: kUnsure.
__attribute__((target("avx2,fma"), always_inline)) inline __m256i OutsideRange(__m256i L, __m256i a, __m256i b)
{
    const __m256i offset = _mm256_set1_epi32(128);
    const __m256i all = _mm256_or_si256(L, _mm256_or_si256(_mm256_add_epi32(a, offset), _mm256_add_epi32(b, offset)));
    const __m256i negativeOrWide = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), all),
                                                   _mm256_cmpgt_epi32(all, _mm256_set1_epi32(255)));
    const __m256i outside = _mm256_or_si256(negativeOrWide, _mm256_cmpgt_epi32(L, _mm256_set1_epi32(100)));
    return _mm256_and_si256(outside, _mm256_set1_epi32(kUnsure));
}

// Eight values from p, of which the first count are there; the rest are 0.
__attribute__((target("avx2,fma"), always_inline)) inline __m256i LoadEight(const std::int32_t* p, int count)
{
    if (count >= 8)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    std::int32_t padded[8] = {};
    std::copy(p, p + count, padded);
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(padded));
}

// The work goes in three passes over a run of pixels, each a short loop
// whose iterations are independent, so that the processor overlaps them:
// the linear values, then the bytes channel by channel, then the colours.
constexpr int kRun = 256;

struct RunBuffers {
    alignas(32) float linear[3][kRun];
    alignas(32) std::int32_t level[3][kRun];
    alignas(32) std::int32_t outside[kRun];
};

// bCheckRange: the values may lie outside L 0..100, a and b -128..127.
template <bool bCheckRange>
__attribute__((target("avx2,fma"))) void LinearPass(const std::int32_t* pL, const std::int32_t* pa,
                                                    const std::int32_t* pb, int count, RunBuffers& run)
{
    for (int i = 0; i < count; i += 8) {
        const __m256i L = LoadEight(pL + i, count - i);
        const __m256i a = LoadEight(pa + i, count - i);
        const __m256i b = LoadEight(pb + i, count - i);
        const Linear4 low = LinearRgb(_mm256_castsi256_si128(L), _mm256_castsi256_si128(a), _mm256_castsi256_si128(b));
        const Linear4 high =
            LinearRgb(_mm256_extracti128_si256(L, 1), _mm256_extracti128_si256(a, 1), _mm256_extracti128_si256(b, 1));
        _mm256_store_ps(run.linear[0] + i, Narrow(low.r, high.r));
        _mm256_store_ps(run.linear[1] + i, Narrow(low.g, high.g));
        _mm256_store_ps(run.linear[2] + i, Narrow(low.b, high.b));
        _mm256_store_si256(reinterpret_cast<__m256i*>(run.outside + i),
                           bCheckRange ? OutsideRange(L, a, b) : _mm256_setzero_si256());
    }
}

__attribute__((target("avx2,fma"))) void LevelPass(int count, RunBuffers& run)
{
    // The three channels of a group together: three independent chains.
    for (int i = 0; i < count; i += 8) {
        const __m256i red = ChannelLevel(_mm256_load_ps(run.linear[0] + i));
        const __m256i green = ChannelLevel(_mm256_load_ps(run.linear[1] + i));
        const __m256i blue = ChannelLevel(_mm256_load_ps(run.linear[2] + i));
        _mm256_store_si256(reinterpret_cast<__m256i*>(run.level[0] + i), red);
        _mm256_store_si256(reinterpret_cast<__m256i*>(run.level[1] + i), green);
        _mm256_store_si256(reinterpret_cast<__m256i*>(run.level[2] + i), blue);
    }
}

__attribute__((target("avx2,fma"), always_inline)) inline __m256i load(const std::int32_t* p)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2,fma"))) void ColorPass(const std::int32_t* pL, const std::int32_t* pa,
                                                   const std::int32_t* pb, int count, const RunBuffers& run,
                                                   pixels::Rgb* colors)
{
    for (int i = 0; i < count; i += 8) {
        const __m256i red = load(run.level[0] + i);
        const __m256i green = load(run.level[1] + i);
        const __m256i blue = load(run.level[2] + i);
        const __m256i color =
            _mm256_or_si256(red, _mm256_or_si256(_mm256_slli_epi32(green, 8), _mm256_slli_epi32(blue, 16)));
        const __m256i unsure =
            _mm256_or_si256(_mm256_or_si256(red, green), _mm256_or_si256(blue, load(run.outside + i)));
        const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(unsure, 31 - 8))) &
                         ((1 << std::min(8, count - i)) - 1);
        if (count - i >= 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colors + i), color);
        } else {
            alignas(32) pixels::Rgb rest[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(rest), color);
            std::copy(rest, rest + (count - i), colors + i);
        }
        for (int m = mask; m != 0; m &= m - 1) {
            const int k = i + __builtin_ctz(static_cast<unsigned>(m));
            colors[k] = render::ExactLabColor(pL[k], pa[k], pb[k]);
        }
    }
}

template <bool bCheckRange>
void VectorColors(const std::int32_t* L, const std::int32_t* a, const std::int32_t* b, int count, pixels::Rgb* colors)
{
    RunBuffers run;
    for (int i = 0; i < count; i += kRun) {
        const int n = std::min(kRun, count - i);
        LinearPass<bCheckRange>(L + i, a + i, b + i, n, run);
        LevelPass(n, run);
        ColorPass(L + i, a + i, b + i, n, run, colors + i);
    }
}

} // namespace

namespace render {

bool LabVectorFormAvailable()
{
    static const bool bAvailable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return bAvailable;
}

void LabVectorColors(const std::int32_t* L, const std::int32_t* a, const std::int32_t* b, int count, bool bCheckRange,
                     pixels::Rgb* colors)
{
    if (bCheckRange)
        VectorColors<true>(L, a, b, count, colors);
    else
        VectorColors<false>(L, a, b, count, colors);
}

} // namespace render

#else

namespace render {

bool LabVectorFormAvailable()
{
    return false;
}

void LabVectorColors(const std::int32_t* L, const std::int32_t* a, const std::int32_t* b, int count, bool,
                     pixels::Rgb* colors)
{
    for (int i = 0; i < count; ++i)
        colors[i] = ExactLabColor(L[i], a[i], b[i]);
}

} // namespace render

#endif
