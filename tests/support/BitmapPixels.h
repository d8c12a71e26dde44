// Reads a bitmap's pixels back through the graphics calls, as a list of
// colours in raster order.
#pragma once

#include "platform/core/gdi.h"

#include <vector>

inline std::vector<COLORREF> BitmapPixels(HBITMAP bitmap)
{
    std::vector<COLORREF> pixels;
    if (bitmap == nullptr)
        return pixels;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    for (LONG y = 0; y < bitmap->nHeight; ++y)
        for (LONG x = 0; x < bitmap->nWidth; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, previous);
    DeleteDC(dc);
    return pixels;
}
