#include "render/PixelRun.h"

#include "render/CmykFormula.h"

namespace render {

namespace {

template <int nStep> void StoreRgbSamples(BYTE* pPixels, const BYTE* pSamples, int n)
{
    for (int i = 0; i < n; ++i) {
        pPixels[3 * i] = pSamples[nStep * i + 2];
        pPixels[3 * i + 1] = pSamples[nStep * i + 1];
        pPixels[3 * i + 2] = pSamples[nStep * i];
    }
}

template <bool bBlack>
void StoreCmykPlanes(BYTE* pPixels, const BYTE* pCyan, const BYTE* pMagenta, const BYTE* pYellow, const BYTE* pBlack,
                     int n)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t blackShare = bBlack ? pBlack[i] * 255u : kNoBlackShare;
        pPixels[3 * i] = static_cast<BYTE>(CmykLevelFromEightBitSamples(pYellow[i], blackShare));
        pPixels[3 * i + 1] = static_cast<BYTE>(CmykLevelFromEightBitSamples(pMagenta[i], blackShare));
        pPixels[3 * i + 2] = static_cast<BYTE>(CmykLevelFromEightBitSamples(pCyan[i], blackShare));
    }
}

} // namespace

// The compiler turns these loops into byte shuffles, several times as fast
// as byte after byte, but the baseline x86-64 instruction set has no byte
// shuffle: there each loop is built for AVX2, SSSE3 and the baseline, and
// the program loader picks the best the processor has.
#if defined(__x86_64__)
#define QUARNEL_ROW_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define QUARNEL_ROW_CLONES
#endif

QUARNEL_ROW_CLONES void StoreBgrRun(BYTE* pPixels, const COLORREF* pColors, int n)
{
    for (int i = 0; i < n; ++i) {
        pPixels[3 * i] = GetBValue(pColors[i]);
        pPixels[3 * i + 1] = GetGValue(pColors[i]);
        pPixels[3 * i + 2] = GetRValue(pColors[i]);
    }
}

QUARNEL_ROW_CLONES void StoreRgbSampleRun(BYTE* pPixels, const BYTE* pSamples, int nStep, int n)
{
    if (nStep == 3)
        StoreRgbSamples<3>(pPixels, pSamples, n);
    else if (nStep == 4)
        StoreRgbSamples<4>(pPixels, pSamples, n);
    else
        for (int i = 0; i < n; ++i, pSamples += nStep) {
            pPixels[3 * i] = pSamples[2];
            pPixels[3 * i + 1] = pSamples[1];
            pPixels[3 * i + 2] = pSamples[0];
        }
}

QUARNEL_ROW_CLONES void StoreGrayRun(BYTE* pPixels, const BYTE* pGrays, int n)
{
    for (int i = 0; i < n; ++i) {
        pPixels[3 * i] = pGrays[i];
        pPixels[3 * i + 1] = pGrays[i];
        pPixels[3 * i + 2] = pGrays[i];
    }
}

QUARNEL_ROW_CLONES void StoreCmykPlaneRun(BYTE* pPixels, const BYTE* const* pInks, const BYTE* pBlack, int n)
{
    if (pBlack != nullptr)
        StoreCmykPlanes<true>(pPixels, pInks[0], pInks[1], pInks[2], pBlack, n);
    else
        StoreCmykPlanes<false>(pPixels, pInks[0], pInks[1], pInks[2], nullptr, n);
}

} // namespace render
