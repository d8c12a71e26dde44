// What the paint and stretch benchmarks share: a picture of fine detail, so
// that a filter has work to do, and the fit of a picture into a window as
// the viewer makes it.
#pragma once

#include "platform/core/gdi.h"

#include <algorithm>
#include <cstdint>

namespace bench {

inline HBITMAP MakeDetailPicture(LONG width, LONG height)
{
    HBITMAP picture = platform::CreateRgbBitmap(width, height);
    if (picture == nullptr)
        return nullptr;
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = picture->Row(y);
        for (LONG x = 0; x < width * 3; ++x)
            row[x] = static_cast<BYTE>((x * 7 + y * 13) ^ (x >> 3));
    }
    return picture;
}

// The size a w x h picture takes in a window of the given size, its
// proportions kept.
struct FittedSize {
    LONG nWidth, nHeight;
};

inline FittedSize FitIntoWindow(LONG w, LONG h, LONG windowWidth, LONG windowHeight)
{
    const LONG width = std::min<LONG>(windowWidth, static_cast<LONG>(std::int64_t{windowHeight} * w / h));
    return FittedSize{width, static_cast<LONG>(std::int64_t{width} * h / w)};
}

} // namespace bench
