// The row routines of one byte a sample, interleaved and from planes.
#include "render/RowRoutines.h"

#include "render/CmykFormula.h"
#include "render/LabFast.h"

#include <cstddef>

namespace render {

namespace {

// The compiler turns these loops into byte shuffles, several times as fast
// as byte after byte, but the baseline x86-64 instruction set has no byte
// shuffle: there each loop is built for AVX2, SSSE3 and the baseline, and
// the program loader picks the best the processor has.
#if defined(__x86_64__)
#define QUARNEL_ROW_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define QUARNEL_ROW_CLONES
#endif

// Every gray stored three times.
QUARNEL_ROW_CLONES void StoreGrayRun(std::uint8_t* pBgr, const std::uint8_t* pGrays, int n)
{
    for (int i = 0; i < n; ++i) {
        pBgr[3 * i] = pGrays[i];
        pBgr[3 * i + 1] = pGrays[i];
        pBgr[3 * i + 2] = pGrays[i];
    }
}

// Int steps and indexes: with 64-bit ones the compiler builds the AVX2 loop
// of one step only.
template <int nStep> void StoreRgbSamples(std::uint8_t* pBgr, const std::uint8_t* pSamples, int n)
{
    for (int i = 0; i < n; ++i) {
        pBgr[3 * i] = pSamples[nStep * i + 2];
        pBgr[3 * i + 1] = pSamples[nStep * i + 1];
        pBgr[3 * i + 2] = pSamples[nStep * i];
    }
}

QUARNEL_ROW_CLONES void StoreRgbSampleRun(std::uint8_t* pBgr, const std::uint8_t* pSamples, std::int64_t nStep, int n)
{
    if (nStep == 3) {
        StoreRgbSamples<3>(pBgr, pSamples, n);
        return;
    }
    if (nStep == 4) {
        StoreRgbSamples<4>(pBgr, pSamples, n);
        return;
    }
    for (int i = 0; i < n; ++i, pSamples += nStep) {
        pBgr[3 * i] = pSamples[2];
        pBgr[3 * i + 1] = pSamples[1];
        pBgr[3 * i + 2] = pSamples[0];
    }
}

QUARNEL_ROW_CLONES void StoreRgbPlanes(std::uint8_t* pBgr, const std::uint8_t* pRed, const std::uint8_t* pGreen,
                                       const std::uint8_t* pBlue, int n)
{
    for (int i = 0; i < n; ++i) {
        pBgr[3 * i] = pBlue[i];
        pBgr[3 * i + 1] = pGreen[i];
        pBgr[3 * i + 2] = pRed[i];
    }
}

// 8-bit CMYK by the formula's exact integer form (render/CmykFormula.h):
// the black sample's share, 255 × the black sample, or kNoBlackShare
// without black.
template <bool bBlack> inline std::uint32_t BlackShare(std::uint32_t black)
{
    return bBlack ? black * 255u : kNoBlackShare;
}

inline pixels::Rgb CmykEightBitColor(std::uint32_t cyan, std::uint32_t magenta, std::uint32_t yellow,
                                     std::uint32_t blackShare)
{
    return pixels::MakeRgb(CmykLevelFromEightBitSamples(cyan, blackShare),
                           CmykLevelFromEightBitSamples(magenta, blackShare),
                           CmykLevelFromEightBitSamples(yellow, blackShare));
}

// inkAt(i, c) is ink c (cyan, magenta, yellow, black) of pixel i. Built
// apart for pictures without black: deciding inside the loop costs as much
// again.
template <bool bBlack, typename InkAt> pixels::Rgb CmykColorAt(int i, InkAt inkAt)
{
    return CmykEightBitColor(inkAt(i, 0), inkAt(i, 1), inkAt(i, 2), BlackShare<bBlack>(bBlack ? inkAt(i, 3) : 0));
}

// From planes the levels go straight into the row, which the compiler
// turns into vector code; interleaved samples are worked out in pieces of
// colours first (StoreColors), which is faster for them.
template <bool bBlack> void StoreCmykPlanes(std::uint8_t* pBgr, const std::uint8_t* const* pPlanes, int n)
{
    const std::uint8_t* const pCyan = pPlanes[0];
    const std::uint8_t* const pMagenta = pPlanes[1];
    const std::uint8_t* const pYellow = pPlanes[2];
    const std::uint8_t* const pBlack = pPlanes[3];
    for (int i = 0; i < n; ++i) {
        const std::uint32_t blackShare = BlackShare<bBlack>(bBlack ? pBlack[i] : 0);
        pBgr[3 * i] = static_cast<std::uint8_t>(CmykLevelFromEightBitSamples(pYellow[i], blackShare));
        pBgr[3 * i + 1] = static_cast<std::uint8_t>(CmykLevelFromEightBitSamples(pMagenta[i], blackShare));
        pBgr[3 * i + 2] = static_cast<std::uint8_t>(CmykLevelFromEightBitSamples(pCyan[i], blackShare));
    }
}

QUARNEL_ROW_CLONES void StoreCmykPlaneRun(std::uint8_t* pBgr, const std::uint8_t* const* pPlanes, bool bBlack, int n)
{
    if (bBlack)
        StoreCmykPlanes<true>(pBgr, pPlanes, n);
    else
        StoreCmykPlanes<false>(pBgr, pPlanes, n);
}

template <bool bBlack, std::ptrdiff_t nStep> void StoreCmykSamples(std::uint8_t* pBgr, const std::uint8_t* p, int n)
{
    const auto inkAt = [p](int i, int c) -> std::uint32_t { return p[nStep * i + c]; };
    StoreColors(pBgr, n, [&inkAt](int i) { return CmykColorAt<bBlack>(i, inkAt); });
}

void StoreCmykSampleRun(std::uint8_t* pBgr, const std::uint8_t* p, std::int64_t nStep, bool bBlack, int n)
{
    const auto inkAt = [p, nStep](int i, int c) -> std::uint32_t { return p[nStep * i + c]; };
    if (bBlack && nStep == 4)
        StoreCmykSamples<true, 4>(pBgr, p, n);
    else if (!bBlack && nStep == 3)
        StoreCmykSamples<false, 3>(pBgr, p, n);
    else if (bBlack)
        StoreColors(pBgr, n, [&inkAt](int i) { return CmykColorAt<true>(i, inkAt); });
    else
        StoreColors(pBgr, n, [&inkAt](int i) { return CmykColorAt<false>(i, inkAt); });
}

} // namespace

QUARNEL_ROW_CLONES void StoreBgrRun(std::uint8_t* pBgr, const pixels::Rgb* pColors, int n)
{
    for (int i = 0; i < n; ++i) {
        pBgr[3 * i] = pixels::BlueOf(pColors[i]);
        pBgr[3 * i + 1] = pixels::GreenOf(pColors[i]);
        pBgr[3 * i + 2] = pixels::RedOf(pColors[i]);
    }
}

void GrayEightBitRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                     std::int64_t nFirst, int n)
{
    const std::uint8_t* p = pSources[0] + nFirst;
    if (context.nStep == 1) {
        StoreGrayRun(pBgr, p, n);
        return;
    }
    // Further channels (alpha) are skipped by the step.
    for (int i = 0; i < n; ++i, p += context.nStep) {
        pBgr[3 * i] = *p;
        pBgr[3 * i + 1] = *p;
        pBgr[3 * i + 2] = *p;
    }
}

void RgbEightBitRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                    std::int64_t nFirst, int n)
{
    StoreRgbSampleRun(pBgr, pSources[0] + nFirst, context.nStep, n);
}

void CmykEightBitRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                     std::int64_t nFirst, int n)
{
    StoreCmykSampleRun(pBgr, pSources[0] + nFirst, context.nStep, context.bBlack, n);
}

void LabEightBitRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                    std::int64_t nFirst, int n)
{
    constexpr int kPiece = 256;
    pixels::Rgb colors[kPiece];
    const std::uint8_t* p = pSources[0] + nFirst;
    for (int done = 0; done < n; done += kPiece) {
        const int count = n - done < kPiece ? n - done : kPiece;
        LabSamplesToLimitedColors(p + done * context.nStep, context.nStep, count, colors);
        StoreBgrRun(pBgr + 3 * static_cast<std::ptrdiff_t>(done), colors, count);
    }
}

void GrayPlaneRow(const RowContext&, std::uint8_t* pBgr, const std::uint8_t* const* pSources, std::int64_t nFirst,
                  int n)
{
    StoreGrayRun(pBgr, pSources[0] + nFirst, n);
}

void RgbPlaneRow(const RowContext&, std::uint8_t* pBgr, const std::uint8_t* const* pSources, std::int64_t nFirst, int n)
{
    StoreRgbPlanes(pBgr, pSources[0] + nFirst, pSources[1] + nFirst, pSources[2] + nFirst, n);
}

void CmykPlaneRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                  std::int64_t nFirst, int n)
{
    const std::uint8_t* planes[4] = {pSources[0] + nFirst, pSources[1] + nFirst, pSources[2] + nFirst,
                                     context.bBlack ? pSources[3] + nFirst : nullptr};
    StoreCmykPlaneRun(pBgr, planes, context.bBlack, n);
}

void LabPlaneRow(const RowContext&, std::uint8_t* pBgr, const std::uint8_t* const* pSources, std::int64_t nFirst, int n)
{
    constexpr int kPiece = 256;
    pixels::Rgb colors[kPiece];
    for (int done = 0; done < n; done += kPiece) {
        const int count = n - done < kPiece ? n - done : kPiece;
        const std::uint8_t* planes[3] = {pSources[0] + nFirst + done, pSources[1] + nFirst + done,
                                         pSources[2] + nFirst + done};
        LabPlanesToLimitedColors(planes, count, colors);
        StoreBgrRun(pBgr + 3 * static_cast<std::ptrdiff_t>(done), colors, count);
    }
}

} // namespace render
