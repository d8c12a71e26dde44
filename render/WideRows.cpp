// The row routines for samples of any width: 16-bit pictures, and the
// depths no file of a shown picture has but a damaged header can name.
// A sample's bytes are most significant first; wider samples than four
// bytes keep their last four. This file is built without floating-point
// contraction (see render/CMakeLists.txt), like the colour formulas.
#include "render/CmykFormula.h"
#include "render/LabFast.h"
#include "render/RowRoutines.h"

#include <cmath>

namespace render {

namespace {

// A sample's value as a 32-bit signed number.
inline std::int32_t SampleValue(const std::uint8_t* p, std::int64_t nBytes)
{
    std::uint32_t value = 0;
    for (std::int64_t i = 0; i < nBytes; ++i)
        value = (value << 8) | p[i];
    return static_cast<std::int32_t>(value);
}

} // namespace

void GrayWideRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                 std::int64_t nFirst, int n)
{
    // 16-bit gray shows its high byte; other widths the low byte of the
    // value, that is the sample's last byte.
    const std::int64_t shown = context.nDepth == 16 ? 0 : context.nSampleBytes - 1;
    const std::uint8_t* p = pSources[0] + nFirst + shown;
    for (int i = 0; i < n; ++i, p += context.nStep) {
        pBgr[3 * i] = *p;
        pBgr[3 * i + 1] = *p;
        pBgr[3 * i + 2] = *p;
    }
}

void RgbWideRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources, std::int64_t nFirst,
                int n)
{
    // The low byte of each value: each sample's last byte.
    const std::int64_t w = context.nSampleBytes;
    const std::uint8_t* p = pSources[0] + nFirst + w - 1;
    for (int i = 0; i < n; ++i, p += context.nStep) {
        pBgr[3 * i] = p[2 * w];
        pBgr[3 * i + 1] = p[w];
        pBgr[3 * i + 2] = p[0];
    }
}

void CmykSixteenBitRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                       std::int64_t nFirst, int n)
{
    // The formula in its exact integer form (render/CmykFormula.h); without
    // black, a black sample of 2^16.
    const std::uint8_t* p = pSources[0] + nFirst;
    const std::int64_t step = context.nStep;
    const bool black = context.bBlack;
    StoreColors(pBgr, n, [p, step, black](int i) {
        const std::uint8_t* q = p + step * i;
        const auto blackSample = black ? static_cast<std::uint32_t>(SampleValue(q + 6, 2)) : std::uint32_t{1} << 16;
        const auto level = [blackSample](std::int32_t ink) {
            return static_cast<std::uint8_t>(CmykLevelFromSamples(static_cast<std::uint32_t>(ink), blackSample, 16));
        };
        return pixels::MakeRgb(level(SampleValue(q, 2)), level(SampleValue(q + 2, 2)), level(SampleValue(q + 4, 2)));
    });
}

void CmykWideRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                 std::int64_t nFirst, int n)
{
    // A sample of 0 is full ink. The divisor is 2^depth, so the largest
    // sample leaves 1/2^depth of ink.
    const double scale = 1.0 / std::pow(2.0, context.nDepth);
    const std::uint8_t* p = pSources[0] + nFirst;
    const std::int64_t step = context.nStep;
    const std::int64_t s = context.nSampleBytes;
    const bool black = context.bBlack;
    StoreColors(pBgr, n, [p, step, s, scale, black](int i) {
        const std::uint8_t* q = p + step * i;
        const double c = 1.0 - static_cast<double>(SampleValue(q, s)) * scale;
        const double m = 1.0 - static_cast<double>(SampleValue(q + s, s)) * scale;
        const double y = 1.0 - static_cast<double>(SampleValue(q + 2 * s, s)) * scale;
        // Three channels mean no black ink, not a zero sample (full black).
        const double k = black ? 1.0 - static_cast<double>(SampleValue(q + 3 * s, s)) * scale : 0.0;
        int red = 0;
        int green = 0;
        int blue = 0;
        CmykToRgb(c, m, y, k, red, green, blue);
        return LimitedRgb(red, green, blue);
    });
}

void LabWideRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources, std::int64_t nFirst,
                int n)
{
    // The lightness scale maps the largest sample to 99, never 100.
    const double range = std::pow(2.0, context.nDepth);
    const double lightnessScale = 1.0 / (range * 0.01);
    const double chromaScale = 1.0 / (range * 0.00390625);
    const std::int64_t step = context.nStep;
    const std::int64_t s = context.nSampleBytes;
    constexpr int kPiece = 256;
    std::int32_t L[kPiece];
    std::int32_t a[kPiece];
    std::int32_t b[kPiece];
    pixels::Rgb colors[kPiece];
    const std::uint8_t* p = pSources[0] + nFirst;
    for (int done = 0; done < n; done += kPiece) {
        const int count = n - done < kPiece ? n - done : kPiece;
        for (int i = 0; i < count; ++i, p += step) {
            // Through single precision, which is exact for 8- and 16-bit samples.
            const double vL = static_cast<float>(SampleValue(p, s));
            const double va = static_cast<float>(SampleValue(p + s, s));
            const double vb = static_cast<float>(SampleValue(p + 2 * s, s));
            L[i] = static_cast<int>(vL * lightnessScale);
            a[i] = static_cast<int>(va * chromaScale - 128.0);
            b[i] = static_cast<int>(vb * chromaScale - 128.0);
        }
        LabToLimitedColors(L, a, b, count, colors);
        StoreBgrRun(pBgr + 3 * static_cast<std::ptrdiff_t>(done), colors, count);
    }
}

} // namespace render
