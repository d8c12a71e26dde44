/*
 * Refuses to enlarge, makes a bitmap with the source's resolution and lets the box filter fill it,
 * deleting it if the filter fails.
 */
#include "tools/ScaleDown.h"

HBITMAP ScaleDown(const GdiBitmap& source, LONG width, LONG height)
{
    if (!source.pBits || width <= 0 || height <= 0 || width > source.nWidth || height > source.nHeight)
        return nullptr;
    HBITMAP scaled = platform::CreateRgbBitmap(width, height, source.nXPelsPerMeter, source.nYPelsPerMeter);
    if (scaled != nullptr && !pixels::ScaleDown(source, *scaled)) {
        DeleteObject(scaled);
        return nullptr;
    }
    return scaled;
}
