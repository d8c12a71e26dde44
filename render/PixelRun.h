// Runs of pixels of one row set at once: the same as SetPixel for each of
// them, with the bounds tested once for the run instead of once a pixel,
// and the pixels turned into the row's bytes by vector code.
#pragma once

#include "platform/core/gdi.h"

namespace render {

// Writes n colours as the bitmap stores pixels: blue, green, red.
void StoreBgrRun(BYTE* pPixels, const COLORREF* pColors, int n);

// Writes n pixels of one byte a sample, red, green and blue first, nStep
// (3 or 4) bytes apart, as blue, green, red.
void StoreRgbSampleRun(BYTE* pPixels, const BYTE* pSamples, int nStep, int n);

// Writes n gray pixels of one byte each: every gray as blue, green and red.
void StoreGrayRun(BYTE* pPixels, const BYTE* pGrays, int n);

// Writes n pixels of 8-bit CMYK as blue, green, red, from the planes of
// cyan, magenta and yellow (pInks) and black (pBlack, or null: no black),
// by the exact integer form of the CMYK formula (render/CmykFormula.h).
void StoreCmykPlaneRun(BYTE* pPixels, const BYTE* const* pInks, const BYTE* pBlack, int n);

// Where pixel (x, y) of the context's surface lies when the run of n pixels
// from it lies wholly inside the surface; null otherwise.
inline BYTE* RunStart(HDC hdc, int x, int y, int n)
{
    if (hdc == nullptr || x < 0 || static_cast<unsigned>(y) >= static_cast<unsigned>(hdc->nSurfaceHeight) ||
        n > hdc->nSurfaceWidth - x)
        return nullptr;
    // Rows are stored bottom-up, as SetPixel finds them.
    return hdc->pTopRow - static_cast<std::size_t>(y) * hdc->nRowStride + static_cast<std::size_t>(x) * 3;
}

// Sets the n pixels from (x, y) rightwards to colors[0..n-1]. Pixels
// outside the surface are clipped, as SetPixel clips them.
inline void SetPixelRun(HDC hdc, int x, int y, const COLORREF* colors, int n)
{
    if (n <= 0)
        return;
    if (BYTE* pixels = RunStart(hdc, x, y, n)) {
        StoreBgrRun(pixels, colors, n);
        return;
    }
    for (int i = 0; i < n; ++i)
        SetPixel(hdc, x + i, y, colors[i]);
}

// Sets the n pixels from (x, y) rightwards to the colours of the samples
// (red, green, blue, nStep bytes apart), clipped as SetPixel clips.
inline void SetRgbSampleRun(HDC hdc, int x, int y, const BYTE* pSamples, int nStep, int n)
{
    if (n <= 0)
        return;
    if (BYTE* pixels = RunStart(hdc, x, y, n)) {
        StoreRgbSampleRun(pixels, pSamples, nStep, n);
        return;
    }
    for (int i = 0; i < n; ++i, pSamples += nStep)
        SetPixel(hdc, x + i, y, RGB(pSamples[0], pSamples[1], pSamples[2]));
}

// Sets the n pixels from (x, y) rightwards to the grays pGrays[0..n-1],
// clipped as SetPixel clips.
inline void SetGrayRun(HDC hdc, int x, int y, const BYTE* pGrays, int n)
{
    if (n <= 0)
        return;
    if (BYTE* pixels = RunStart(hdc, x, y, n)) {
        StoreGrayRun(pixels, pGrays, n);
        return;
    }
    for (int i = 0; i < n; ++i)
        SetPixel(hdc, x + i, y, RGB(pGrays[i], pGrays[i], pGrays[i]));
}

} // namespace render
