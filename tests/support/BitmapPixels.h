// Reads a picture's pixels back as a list of colours in raster order: a
// bitmap through the graphics calls, a plain picture from its rows.
#pragma once

#include "pixels/Picture.h"
#include "platform/core/gdi.h"

#include <memory>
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

inline std::vector<COLORREF> BitmapPixels(const pixels::Picture* picture)
{
    std::vector<COLORREF> colors;
    if (picture == nullptr || !picture->HasPixels())
        return colors;
    for (std::int32_t y = 0; y < picture->nHeight; ++y) {
        const BYTE* row = picture->Row(y);
        for (std::int32_t x = 0; x < picture->nWidth; ++x, row += picture->nPixelBytes)
            colors.push_back(RGB(row[2], row[1], row[0]));
    }
    return colors;
}

inline std::vector<COLORREF> BitmapPixels(const std::unique_ptr<pixels::Picture>& picture)
{
    return BitmapPixels(picture.get());
}
