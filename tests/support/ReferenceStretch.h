// What a stretch should give, worked out pixel by pixel the slow way: along
// an axis that shrinks, the average of the source area a destination pixel
// covers, partly covered pixels weighted by their part; along an axis that
// keeps or grows its length, the nearest source pixel.
#pragma once

#include "platform/core/gdi.h"

#include <algorithm>
#include <cstdint>
#include <functional>

// Destination offset d of a stretch of source length s onto length n: the
// source offsets it reads, with their weights, and the weights' sum.
inline void ReferenceWeights(int d, int s, int n, const std::function<void(int, std::int64_t)>& each,
                             std::int64_t& total)
{
    if (n >= s) {
        each(StretchSourceOffset(d, s, n), 1);
        total = 1;
        return;
    }
    // Source pixel i covers [i * n, (i + 1) * n), destination pixel d covers
    // [d * s, (d + 1) * s).
    const std::int64_t start = std::int64_t{d} * s, stop = std::int64_t{d + 1} * s;
    for (int i = static_cast<int>(start / n); i <= static_cast<int>((stop - 1) / n); ++i) {
        const std::int64_t overlap =
            std::min<std::int64_t>(stop, std::int64_t{i + 1} * n) - std::max<std::int64_t>(start, std::int64_t{i} * n);
        if (overlap > 0)
            each(i, overlap);
    }
    total = s;
}

// The colour at (dx, dy) of a stretch of the sw x sh source rectangle at
// (xs, ys) of a surface given by its pixels onto dw x dh; a pixel outside
// the surface counts as black.
inline COLORREF ReferenceStretch(const std::function<COLORREF(int, int)>& source, int xs, int ys, int sw, int sh,
                                 int dx, int dy, int dw, int dh, int surfaceWidth, int surfaceHeight)
{
    std::int64_t sums[3] = {0, 0, 0};
    std::int64_t totalX = 1, totalY = 1;
    ReferenceWeights(
        dy, sh, dh,
        [&](int y, std::int64_t wy) {
            if (y + ys < 0 || y + ys >= surfaceHeight)
                return;
            ReferenceWeights(
                dx, sw, dw,
                [&](int x, std::int64_t wx) {
                    x += xs;
                    const int row = y + ys;
                    if (x < 0 || row < 0 || x >= surfaceWidth || row >= surfaceHeight)
                        return;
                    const COLORREF c = source(x, row);
                    sums[0] += wx * wy * GetRValue(c);
                    sums[1] += wx * wy * GetGValue(c);
                    sums[2] += wx * wy * GetBValue(c);
                },
                totalX);
        },
        totalY);
    const std::int64_t total = totalX * totalY;
    const auto rounded = [total](std::int64_t sum) { return static_cast<BYTE>((2 * sum + total) / (2 * total)); };
    return RGB(rounded(sums[0]), rounded(sums[1]), rounded(sums[2]));
}
