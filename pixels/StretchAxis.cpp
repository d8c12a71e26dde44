/*
 * Builds one axis's table for a stretch. The choice between averaging and nearest pixel is made
 * once; each destination offset then gets its span, which is cut to the surface while the range of
 * pixels read grows to include it.
 */
#include "pixels/StretchAxis.h"

#include <algorithm>

namespace pixels {

Axis MakeAxis(std::int64_t origin, std::int32_t s, std::int32_t n, std::int32_t begin, std::int32_t end,
              std::int32_t surface, std::int64_t longest)
{
    Axis axis;
    const bool averaged = n < s && s <= longest;
    axis.nDivisor = averaged ? static_cast<std::uint32_t>(s) : 1;
    // Starts inverted, so the first span inside the surface sets both ends.
    axis.nLow = surface;
    axis.nHigh = 0;
    axis.spans.reserve(static_cast<std::size_t>(end - begin));
    for (std::int64_t d = begin; d < end; ++d) {
        std::int64_t first = 0, last = 0;
        std::uint32_t firstWeight = 1, lastWeight = 1, middleWeight = 1;
        if (averaged) {
            // With s = 5 and n = 2, offset 0 covers units [0, 5): pixels 0 to 2, weighted 2, 2, 1,
            // which add up to the divisor 5. As stop is exclusive, stop - 1 finds the last pixel.
            const std::int64_t start = d * s, stop = (d + 1) * s;
            first = start / n;
            last = (stop - 1) / n;
            firstWeight = static_cast<std::uint32_t>(std::min((first + 1) * n, stop) - start);
            lastWeight = static_cast<std::uint32_t>(stop - last * n);
            middleWeight = static_cast<std::uint32_t>(n);
        } else {
            first = last = NearestSourceOffset(static_cast<std::int32_t>(d), s, n);
        }
        const auto weightOf = [&](std::int64_t i) {
            return i == first ? firstWeight : i == last ? lastWeight : middleWeight;
        };
        // Clipped to the source surface; what lies outside adds nothing.
        const std::int64_t low = std::max<std::int64_t>(first + origin, 0);
        const std::int64_t high = std::min<std::int64_t>(last + origin, surface - 1);
        Span span;
        if (low <= high) {
            span.nFirst = static_cast<std::int32_t>(low);
            span.nCount = static_cast<std::int32_t>(high - low + 1);
            // Weights go by the uncut offset: with origin -1 above, pixels 0 and 1 keep weights 2
            // and 1, still over 5, so the missing part darkens the result.
            span.nFirstWeight = weightOf(low - origin);
            span.nLastWeight = weightOf(high - origin);
            span.nMiddleWeight = middleWeight;
            axis.nLow = std::min(axis.nLow, span.nFirst);
            axis.nHigh = std::max(axis.nHigh, static_cast<std::int32_t>(high + 1));
        }
        axis.spans.push_back(span);
    }
    // No span touched the surface: an empty range instead of a negative length.
    if (axis.nLow >= axis.nHigh)
        axis.nLow = axis.nHigh = 0;
    return axis;
}

} // namespace pixels
