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

// Every gray stored three times; grays nStep bytes apart.
template <std::ptrdiff_t nStep> void StoreGrays(BYTE* pBgr, const BYTE* pGrays, int n)
{
    for (int i = 0; i < n; ++i) {
        const BYTE gray = pGrays[nStep * i];
        pBgr[3 * i] = gray;
        pBgr[3 * i + 1] = gray;
        pBgr[3 * i + 2] = gray;
    }
}

QUARNEL_ROW_CLONES void StoreGrayRun(BYTE* pBgr, const BYTE* pGrays, int n)
{
    StoreGrays<1>(pBgr, pGrays, n);
}

template <std::ptrdiff_t nStep> void StoreRgbSamples(BYTE* pBgr, const BYTE* pSamples, int n)
{
    for (int i = 0; i < n; ++i) {
        pBgr[3 * i] = pSamples[nStep * i + 2];
        pBgr[3 * i + 1] = pSamples[nStep * i + 1];
        pBgr[3 * i + 2] = pSamples[nStep * i];
    }
}

QUARNEL_ROW_CLONES void StoreRgbSampleRun(BYTE* pBgr, const BYTE* pSamples, std::int64_t nStep, int n)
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

QUARNEL_ROW_CLONES void StoreRgbPlanes(BYTE* pBgr, const BYTE* pRed, const BYTE* pGreen, const BYTE* pBlue, int n)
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

inline COLORREF CmykEightBitColor(std::uint32_t cyan, std::uint32_t magenta, std::uint32_t yellow,
                                  std::uint32_t blackShare)
{
    return RGB(CmykLevelFromEightBitSamples(cyan, blackShare), CmykLevelFromEightBitSamples(magenta, blackShare),
               CmykLevelFromEightBitSamples(yellow, blackShare));
}

// inkAt(i, c) is ink c (cyan, magenta, yellow, black) of pixel i. Built
// apart for pictures without black: deciding inside the loop costs as much
// again.
template <bool bBlack, typename InkAt> COLORREF CmykColorAt(int i, InkAt inkAt)
{
    return CmykEightBitColor(inkAt(i, 0), inkAt(i, 1), inkAt(i, 2), BlackShare<bBlack>(bBlack ? inkAt(i, 3) : 0));
}

// From planes the levels go straight into the row, which the compiler
// turns into vector code; interleaved samples are worked out in pieces of
// colours first (StoreColors), which is faster for them.
template <bool bBlack> void StoreCmykPlanes(BYTE* pBgr, const BYTE* const* pPlanes, int n)
{
    const BYTE* const pCyan = pPlanes[0];
    const BYTE* const pMagenta = pPlanes[1];
    const BYTE* const pYellow = pPlanes[2];
    const BYTE* const pBlack = pPlanes[3];
    for (int i = 0; i < n; ++i) {
        const std::uint32_t blackShare = BlackShare<bBlack>(bBlack ? pBlack[i] : 0);
        pBgr[3 * i] = static_cast<BYTE>(CmykLevelFromEightBitSamples(pYellow[i], blackShare));
        pBgr[3 * i + 1] = static_cast<BYTE>(CmykLevelFromEightBitSamples(pMagenta[i], blackShare));
        pBgr[3 * i + 2] = static_cast<BYTE>(CmykLevelFromEightBitSamples(pCyan[i], blackShare));
    }
}

QUARNEL_ROW_CLONES void StoreCmykPlaneRun(BYTE* pBgr, const BYTE* const* pPlanes, bool bBlack, int n)
{
    if (bBlack)
        StoreCmykPlanes<true>(pBgr, pPlanes, n);
    else
        StoreCmykPlanes<false>(pBgr, pPlanes, n);
}

template <bool bBlack, std::ptrdiff_t nStep> void StoreCmykSamples(BYTE* pBgr, const BYTE* p, int n)
{
    const auto inkAt = [p](int i, int c) -> std::uint32_t { return p[nStep * i + c]; };
    StoreColors(pBgr, n, [&inkAt](int i) { return CmykColorAt<bBlack>(i, inkAt); });
}

void StoreCmykSampleRun(BYTE* pBgr, const BYTE* p, std::int64_t nStep, bool bBlack, int n)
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

// The palette's colour of an index.
inline COLORREF PaletteColor(const BYTE* pPalette, BYTE index)
{
    return RGB(pPalette[index], pPalette[kPaletteEntries + index], pPalette[2 * kPaletteEntries + index]);
}

} // namespace

QUARNEL_ROW_CLONES void StoreBgrRun(BYTE* pBgr, const COLORREF* pColors, int n)
{
    for (int i = 0; i < n; ++i) {
        pBgr[3 * i] = GetBValue(pColors[i]);
        pBgr[3 * i + 1] = GetGValue(pColors[i]);
        pBgr[3 * i + 2] = GetRValue(pColors[i]);
    }
}

void GrayEightBitRow(const RowContext& context, BYTE* pBgr, const BYTE* const* pSources, std::int64_t nFirst, int n)
{
    const BYTE* p = pSources[0] + nFirst;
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

void RgbEightBitRow(const RowContext& context, BYTE* pBgr, const BYTE* const* pSources, std::int64_t nFirst, int n)
{
    StoreRgbSampleRun(pBgr, pSources[0] + nFirst, context.nStep, n);
}

void IndexedRow(const RowContext& context, BYTE* pBgr, const BYTE* const* pSources, std::int64_t nFirst, int n)
{
    // The index is the first byte of the pixel; further channels (alpha)
    // are skipped by the step. Every index is looked up, none is
    // transparent.
    const BYTE* p = pSources[0] + nFirst;
    const BYTE* palette = context.pPalette;
    const std::int64_t step = context.nStep;
    if (step == 1)
        StoreColors(pBgr, n, [p, palette](int i) { return PaletteColor(palette, p[i]); });
    else
        StoreColors(pBgr, n, [p, palette, step](int i) { return PaletteColor(palette, p[step * i]); });
}

void CmykEightBitRow(const RowContext& context, BYTE* pBgr, const BYTE* const* pSources, std::int64_t nFirst, int n)
{
    StoreCmykSampleRun(pBgr, pSources[0] + nFirst, context.nStep, context.bBlack, n);
}

void LabEightBitRow(const RowContext& context, BYTE* pBgr, const BYTE* const* pSources, std::int64_t nFirst, int n)
{
    constexpr int kPiece = 256;
    COLORREF colors[kPiece];
    const BYTE* p = pSources[0] + nFirst;
    for (int done = 0; done < n; done += kPiece) {
        const int count = n - done < kPiece ? n - done : kPiece;
        LabSamplesToLimitedColors(p + done * context.nStep, context.nStep, count, colors);
        StoreBgrRun(pBgr + 3 * static_cast<std::ptrdiff_t>(done), colors, count);
    }
}

void GrayPlaneRow(const RowContext&, BYTE* pBgr, const BYTE* const* pSources, std::int64_t nFirst, int n)
{
    StoreGrayRun(pBgr, pSources[0] + nFirst, n);
}

void RgbPlaneRow(const RowContext&, BYTE* pBgr, const BYTE* const* pSources, std::int64_t nFirst, int n)
{
    StoreRgbPlanes(pBgr, pSources[0] + nFirst, pSources[1] + nFirst, pSources[2] + nFirst, n);
}

void IndexedPlaneRow(const RowContext& context, BYTE* pBgr, const BYTE* const* pSources, std::int64_t nFirst, int n)
{
    const BYTE* p = pSources[0] + nFirst;
    const BYTE* palette = context.pPalette;
    StoreColors(pBgr, n, [p, palette](int i) { return PaletteColor(palette, p[i]); });
}

void CmykPlaneRow(const RowContext& context, BYTE* pBgr, const BYTE* const* pSources, std::int64_t nFirst, int n)
{
    const BYTE* planes[4] = {pSources[0] + nFirst, pSources[1] + nFirst, pSources[2] + nFirst,
                             context.bBlack ? pSources[3] + nFirst : nullptr};
    StoreCmykPlaneRun(pBgr, planes, context.bBlack, n);
}

void LabPlaneRow(const RowContext&, BYTE* pBgr, const BYTE* const* pSources, std::int64_t nFirst, int n)
{
    constexpr int kPiece = 256;
    COLORREF colors[kPiece];
    for (int done = 0; done < n; done += kPiece) {
        const int count = n - done < kPiece ? n - done : kPiece;
        const BYTE* planes[3] = {pSources[0] + nFirst + done, pSources[1] + nFirst + done, pSources[2] + nFirst + done};
        LabPlanesToLimitedColors(planes, count, colors);
        StoreBgrRun(pBgr + 3 * static_cast<std::ptrdiff_t>(done), colors, count);
    }
}

} // namespace render
