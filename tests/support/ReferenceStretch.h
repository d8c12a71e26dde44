// The slow reference of a stretch (tests/support/ReferenceBoxFilter.h) in
// the graphics calls' colours.
#pragma once

#include "platform/core/gdi.h"
#include "tests/support/ReferenceBoxFilter.h"

#include <functional>

// The colour at (dx, dy) of a stretch of the sw x sh source rectangle at
// (xs, ys) of a surface given by its pixels onto dw x dh; a pixel outside
// the surface counts as black.
inline COLORREF ReferenceStretch(const std::function<COLORREF(int, int)>& source, int xs, int ys, int sw, int sh,
                                 int dx, int dy, int dw, int dh, int surfaceWidth, int surfaceHeight)
{
    const ReferenceBgr bgr = ReferenceBoxFilter(
        [&source](int x, int y) {
            const COLORREF c = source(x, y);
            return ReferenceBgr{GetBValue(c), GetGValue(c), GetRValue(c)};
        },
        xs, ys, sw, sh, dx, dy, dw, dh, surfaceWidth, surfaceHeight);
    return RGB(bgr[2], bgr[1], bgr[0]);
}
