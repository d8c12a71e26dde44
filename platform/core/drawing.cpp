// Drawing into the bitmap selected into a context: filling, setting and
// reading a pixel. A scaled context's rectangles cover the device pixels
// their edges reach.
#include "platform/core/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A coordinate of the context as a device pixel edge, clamped to [0, limit].
LONG DeviceEdge(const GdiDeviceContext& dc, long long edge, LONG limit)
{
    const double device = std::round(static_cast<double>(edge) * dc.fScale);
    return static_cast<LONG>(std::clamp(device, 0.0, static_cast<double>(limit)));
}

void FillDeviceRect(GdiBitmap& bitmap, LONG left, LONG top, LONG right, LONG bottom, COLORREF color)
{
    if (left >= right || top >= bottom)
        return;
    const BYTE bgrx[4] = {GetBValue(color), GetGValue(color), GetRValue(color), 0xFF};
    const int bytes = bitmap.nPixelBytes;
    const bool gray = bgrx[0] == bgrx[1] && bgrx[1] == bgrx[2] && (bytes == 3 || bgrx[0] == 0xFF);
    // From the bottom row up, in the order of a DIB section's memory: the
    // top rows, which drawing usually writes next, are then still cached.
    for (LONG y = bottom - 1; y >= top; --y) {
        BYTE* pixel = bitmap.Row(y) + static_cast<std::size_t>(left) * static_cast<std::size_t>(bytes);
        if (gray) {
            std::memset(pixel, bgrx[0], static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bytes));
            continue;
        }
        for (LONG x = left; x < right; ++x, pixel += bytes)
            std::memcpy(pixel, bgrx, static_cast<std::size_t>(bytes));
    }
}

} // namespace

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (hdc == nullptr || rect == nullptr || brush == nullptr)
        return 0;
    GdiBitmap* bitmap = hdc->pBitmap;
    if (bitmap == nullptr || !bitmap->pBits || brush->bHollow)
        return 1;
    FillDeviceRect(*bitmap, DeviceEdge(*hdc, rect->left, bitmap->nWidth), DeviceEdge(*hdc, rect->top, bitmap->nHeight),
                   DeviceEdge(*hdc, rect->right, bitmap->nWidth), DeviceEdge(*hdc, rect->bottom, bitmap->nHeight),
                   brush->color);
    return 1;
}

COLORREF platform::SetPixelOutOfLine(HDC hdc, int x, int y, COLORREF color)
{
    GdiBitmap* bitmap = hdc != nullptr ? hdc->pBitmap : nullptr;
    if (bitmap == nullptr || !bitmap->pBits || x < 0 || y < 0)
        return CLR_INVALID;
    // The device pixels the unit square at (x, y) covers.
    const LONG left = DeviceEdge(*hdc, x, bitmap->nWidth);
    const LONG top = DeviceEdge(*hdc, y, bitmap->nHeight);
    const LONG right = std::max(left + 1, DeviceEdge(*hdc, x + 1LL, bitmap->nWidth));
    const LONG bottom = std::max(top + 1, DeviceEdge(*hdc, y + 1LL, bitmap->nHeight));
    if (left >= bitmap->nWidth || top >= bitmap->nHeight)
        return CLR_INVALID;
    FillDeviceRect(*bitmap, left, top, right, bottom, color);
    return color;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    const GdiBitmap* bitmap = hdc != nullptr ? hdc->pBitmap : nullptr;
    if (bitmap == nullptr || !bitmap->pBits || x < 0 || y < 0)
        return CLR_INVALID;
    const LONG deviceX = static_cast<LONG>(std::floor(x * hdc->fScale));
    const LONG deviceY = static_cast<LONG>(std::floor(y * hdc->fScale));
    if (deviceX >= bitmap->nWidth || deviceY >= bitmap->nHeight)
        return CLR_INVALID;
    const BYTE* pixel = bitmap->Row(deviceY) + static_cast<std::size_t>(deviceX) * bitmap->nPixelBytes;
    return RGB(pixel[2], pixel[1], pixel[0]);
}
