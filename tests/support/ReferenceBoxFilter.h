// What a stretch should give, worked out pixel by pixel the slow way: along
// an axis that shrinks, the average of the source area a destination pixel
// covers, partly covered pixels weighted by their part, rounded half up;
// along an axis that keeps or grows its length, the nearest source pixel.
// Plain integers and a loop over every covered source pixel, sharing
// nothing with the box filter's tables but the nearest pixel's rule.
#pragma once

#include "pixels/StretchAxis.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

// Blue, green, red.
using ReferenceBgr = std::array<std::uint8_t, 3>;

// Destination offset d of a stretch of source length s onto length n: the
// source offsets it reads, with their weights, and the weights' sum.
inline void ReferenceWeights(int d, int s, int n, const std::function<void(int, std::int64_t)>& each,
                             std::int64_t& total)
{
    if (n >= s) {
        each(pixels::NearestSourceOffset(d, s, n), 1);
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

// The pixel at (dx, dy) of a stretch of the sw x sh source rectangle at
// (xs, ys) of a surface given by its pixels onto dw x dh; a pixel outside
// the surface counts as black.
inline ReferenceBgr ReferenceBoxFilter(const std::function<ReferenceBgr(int, int)>& source, int xs, int ys, int sw,
                                       int sh, int dx, int dy, int dw, int dh, int surfaceWidth, int surfaceHeight)
{
    std::int64_t sums[3] = {0, 0, 0};
    std::int64_t totalX = 1, totalY = 1;
    ReferenceWeights(
        dy, sh, dh,
        [&](int y, std::int64_t wy) {
            const std::int64_t row = std::int64_t{y} + ys;
            if (row < 0 || row >= surfaceHeight)
                return;
            ReferenceWeights(
                dx, sw, dw,
                [&](int x, std::int64_t wx) {
                    const std::int64_t column = std::int64_t{x} + xs;
                    if (column < 0 || column >= surfaceWidth)
                        return;
                    const ReferenceBgr c = source(static_cast<int>(column), static_cast<int>(row));
                    for (int k = 0; k < 3; ++k)
                        sums[k] += wx * wy * c[static_cast<std::size_t>(k)];
                },
                totalX);
        },
        totalY);
    const std::int64_t total = totalX * totalY;
    ReferenceBgr out{};
    for (int k = 0; k < 3; ++k)
        out[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((2 * sums[k] + total) / (2 * total));
    return out;
}
