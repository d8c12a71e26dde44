// StretchBlt: the context's business (its surface, its scale to device
// pixels, the clip to the surface), the stretch itself drawn by the
// ground floor's resample room (pixels/Stretch.h) on the bitmaps' pictures.
#include "pixels/Stretch.h"

#include "platform/core/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop)
{
    if (hdcDest == nullptr || hdcSrc == nullptr || rop != SRCCOPY)
        return FALSE;
    if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return FALSE;
    GdiBitmap* dest = hdcDest->pBitmap;
    const GdiBitmap* source = hdcSrc->pBitmap;
    if (dest == nullptr || source == nullptr || !dest->pBits || !source->pBits)
        return FALSE;
    // A scaled destination takes the rectangle at its device pixels: the
    // source is stretched straight into them.
    if (hdcDest->fScale != 1.0) {
        const auto device = [&](long long edge) {
            return static_cast<long long>(std::llround(static_cast<double>(edge) * hdcDest->fScale));
        };
        const long long left = device(xDest), top = device(yDest);
        const long long right = device(static_cast<long long>(xDest) + wDest);
        const long long bottom = device(static_cast<long long>(yDest) + hDest);
        if (right <= left || bottom <= top || left < INT32_MIN || right - left > INT32_MAX || top < INT32_MIN ||
            bottom - top > INT32_MAX)
            return FALSE;
        xDest = static_cast<int>(left);
        yDest = static_cast<int>(top);
        wDest = static_cast<int>(right - left);
        hDest = static_cast<int>(bottom - top);
    }
    // Only the part of the destination inside its surface is written.
    // Worked out in 64 bits: -xDest overflows for the most negative int.
    const int firstX = static_cast<int>(std::clamp<long long>(-static_cast<long long>(xDest), 0, wDest));
    const int lastX = static_cast<int>(std::min<long long>(wDest, static_cast<long long>(dest->nWidth) - xDest));
    const int firstY = static_cast<int>(std::clamp<long long>(-static_cast<long long>(yDest), 0, hDest));
    const int lastY = static_cast<int>(std::min<long long>(hDest, static_cast<long long>(dest->nHeight) - yDest));
    if (firstX >= lastX || firstY >= lastY)
        return TRUE;
    pixels::Stretch(*source, pixels::PixelRect{xSrc, ySrc, wSrc, hSrc}, *dest,
                    pixels::PixelRect{xDest, yDest, wDest, hDest},
                    pixels::PixelRect{firstX, firstY, lastX - firstX, lastY - firstY});
    return TRUE;
}
