// The converter's thumbnails as bitmaps: the ground floor's box filter
// (pixels/ScaleDown.h) into a DIB section.
#pragma once

#include "pixels/ScaleDown.h"
#include "platform/core/gdi.h"

using pixels::ScaleDownBytes;
using pixels::ScaledSize;

// A new bitmap of the given size, no larger than the source's either way,
// with the source's resolution; null when it cannot be made. The caller
// releases it with DeleteObject.
HBITMAP ScaleDown(const GdiBitmap& source, LONG width, LONG height);
