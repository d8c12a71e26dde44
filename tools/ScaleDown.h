// Scales a display bitmap down for thumbnails: each output pixel is the
// average of the source area it covers, partly covered source pixels
// weighted by the part they give (an exact box filter), so a picture's mean
// colour survives the scaling.
#pragma once

#include "platform/core/gdi.h"

#include <cstdint>

// The size that gives the longer side longest pixels at most, the other
// side in proportion (rounded, at least 1). A picture that is no larger
// keeps its size.
void ScaledSize(LONG width, LONG height, LONG longest, LONG& scaledWidth, LONG& scaledHeight);

// A new bitmap of the given size, no larger than the source's either way,
// with the source's resolution; null when it cannot be made. The caller
// releases it with DeleteObject.
HBITMAP ScaleDown(const GdiBitmap& source, LONG width, LONG height);

// What ScaleDown holds to make a bitmap of the given size: the bitmap and
// its sums, a few rows long, whatever the source's size.
std::uint64_t ScaleDownBytes(LONG width, LONG height);
