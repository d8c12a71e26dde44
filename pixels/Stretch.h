// A stretch of a rectangle of one picture onto a rectangle of another, as
// the platform's StretchBlt draws: a copy at 1:1, the average of the
// covered source pixels (an exact box filter, rounded half up) along an
// axis that shrinks, the nearest source pixel along an axis that grows;
// source pixels outside the source picture read as black. Large stretches
// share their rows among the process's pool of threads.
#pragma once

#include "pixels/Picture.h"
#include "pixels/StretchAxis.h"
#include "pixels/StretchKernel.h"

#include <cstdint>

namespace pixels {

// A rectangle of pixels; its origin may lie outside the picture.
struct PixelRect {
    std::int32_t nX = 0;
    std::int32_t nY = 0;
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
};

// Draws the rectangle from of source stretched onto the rectangle to of
// dest, only its part drawn (offsets inside to, a rectangle that must lie
// inside dest as well). An axis whose source side is longer than longest
// is sampled rather than averaged. Both pictures have 3 or 4 bytes a pixel
// (a 4-byte destination pixel's fourth byte is set to 255). False, drawing
// nothing, when a picture has no pixels, a rectangle is empty or drawn
// leaves to or dest; otherwise true, and taken (when given) says which
// kernel drew (the plain path also for copies and nearest pixels).
bool Stretch(const Picture& source, const PixelRect& from, Picture& dest, const PixelRect& to, const PixelRect& drawn,
             std::int64_t longest = kLongestAveraged, StretchKernel* taken = nullptr);

} // namespace pixels
