// Drawing into the bitmap selected into a context: filling, stretching and
// reading a pixel.
#include "platform/core/gdi.h"

#include <algorithm>
#include <cstring>

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (hdc == nullptr || rect == nullptr || brush == nullptr)
        return 0;
    GdiBitmap* bitmap = hdc->pBitmap;
    if (bitmap == nullptr || brush->bHollow)
        return 1;
    const LONG left = std::max<LONG>(rect->left, 0);
    const LONG top = std::max<LONG>(rect->top, 0);
    const LONG right = std::min<LONG>(rect->right, bitmap->nWidth);
    const LONG bottom = std::min<LONG>(rect->bottom, bitmap->nHeight);
    if (left >= right || top >= bottom)
        return 1;
    const BYTE bgr[3] = {GetBValue(brush->color), GetGValue(brush->color), GetRValue(brush->color)};
    // From the bottom row up, in the order of memory: the top rows, which
    // drawing usually writes next, are then the ones still in the cache.
    for (LONG y = bottom - 1; y >= top; --y) {
        BYTE* pixel = bitmap->Row(y) + static_cast<std::size_t>(left) * 3;
        if (bgr[0] == bgr[1] && bgr[1] == bgr[2]) {
            std::memset(pixel, bgr[0], static_cast<std::size_t>(right - left) * 3);
            continue;
        }
        for (LONG x = left; x < right; ++x, pixel += 3) {
            pixel[0] = bgr[0];
            pixel[1] = bgr[1];
            pixel[2] = bgr[2];
        }
    }
    return 1;
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop)
{
    if (hdcDest == nullptr || hdcSrc == nullptr || rop != SRCCOPY)
        return FALSE;
    if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return FALSE;
    GdiBitmap* dest = hdcDest->pBitmap;
    const GdiBitmap* source = hdcSrc->pBitmap;
    if (dest == nullptr || source == nullptr)
        return FALSE;
    // Only the part of the destination inside its surface is written; a
    // source pixel outside the source surface reads as black.
    // Worked out in 64 bits: -xDest overflows for the most negative int.
    const int firstX = static_cast<int>(std::clamp<long long>(-static_cast<long long>(xDest), 0, wDest));
    const int lastX = static_cast<int>(std::min<long long>(wDest, static_cast<long long>(dest->nWidth) - xDest));
    const int firstY = static_cast<int>(std::clamp<long long>(-static_cast<long long>(yDest), 0, hDest));
    const int lastY = static_cast<int>(std::min<long long>(hDest, static_cast<long long>(dest->nHeight) - yDest));
    for (int dy = firstY; dy < lastY; ++dy) {
        const long long sy = static_cast<long long>(ySrc) + StretchSourceOffset(dy, hSrc, hDest);
        BYTE* out = dest->Row(yDest + dy);
        const bool rowInside = sy >= 0 && sy < source->nHeight;
        const BYTE* in = rowInside ? source->Row(static_cast<LONG>(sy)) : nullptr;
        for (int dx = firstX; dx < lastX; ++dx) {
            const long long sx = static_cast<long long>(xSrc) + StretchSourceOffset(dx, wSrc, wDest);
            BYTE* pixel = out + static_cast<std::size_t>(xDest + dx) * 3;
            if (in != nullptr && sx >= 0 && sx < source->nWidth) {
                const BYTE* from = in + static_cast<std::size_t>(sx) * 3;
                pixel[0] = from[0];
                pixel[1] = from[1];
                pixel[2] = from[2];
            } else {
                pixel[0] = pixel[1] = pixel[2] = 0;
            }
        }
    }
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    const GdiBitmap* bitmap = hdc != nullptr ? hdc->pBitmap : nullptr;
    if (bitmap == nullptr || static_cast<unsigned>(x) >= static_cast<unsigned>(bitmap->nWidth) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(bitmap->nHeight))
        return CLR_INVALID;
    const BYTE* pixel = bitmap->Row(y) + static_cast<std::size_t>(x) * 3;
    return RGB(pixel[2], pixel[1], pixel[0]);
}
