/*
 * Walks the destination offsets in order, finds each one's source pixels and weights relative to
 * the stretched rectangle, then shifts them by the origin and clips them to the surface.
 */
#include "platform/core/stretchaxis.h"

#include "platform/core/gdi.h"

#include <algorithm>

namespace platform {

Axis MakeAxis(long long origin, int s, int n, int begin, int end, LONG surface)
{
    Axis axis;
    const bool averaged = n < s && s <= kLongestAveraged;
    axis.nDivisor = averaged ? static_cast<std::uint32_t>(s) : 1;
    axis.nLow = surface;
    axis.nHigh = 0;
    axis.spans.reserve(static_cast<std::size_t>(end - begin));
    for (long long d = begin; d < end; ++d) {
        long long first = 0, last = 0;
        std::uint32_t firstWeight = 1, lastWeight = 1, middleWeight = 1;
        if (averaged) {
            const long long start = d * s, stop = (d + 1) * s;
            // With s = 5 and n = 2, d = 0 covers [0, 5): pixels 0 to 2, weighted 2, 2 and 1, which
            // add up to 5.
            first = start / n;
            last = (stop - 1) / n;
            firstWeight = static_cast<std::uint32_t>(std::min((first + 1) * n, stop) - start);
            lastWeight = static_cast<std::uint32_t>(stop - last * n);
            middleWeight = static_cast<std::uint32_t>(n);
        } else {
            first = last = StretchSourceOffset(static_cast<int>(d), s, n);
        }
        const auto weightOf = [&](long long i) {
            return i == first ? firstWeight : i == last ? lastWeight : middleWeight;
        };
        // Clipped to the source surface; what lies outside adds nothing.
        const long long low = std::max<long long>(first + origin, 0);
        const long long high = std::min<long long>(last + origin, surface - 1);
        Span span;
        if (low <= high) {
            span.nFirst = static_cast<LONG>(low);
            span.nCount = static_cast<LONG>(high - low + 1);
            // Looked up after clipping: a middle pixel that becomes the first keeps its middle
            // weight.
            span.nFirstWeight = weightOf(low - origin);
            span.nLastWeight = weightOf(high - origin);
            span.nMiddleWeight = middleWeight;
            axis.nLow = std::min(axis.nLow, span.nFirst);
            axis.nHigh = std::max(axis.nHigh, static_cast<LONG>(high + 1));
        }
        // Pushed even when empty, so that spans stay indexed by d - begin.
        axis.spans.push_back(span);
    }
    // With every span empty, nLow is still surface and nHigh 0, which would give a negative width.
    if (axis.nLow >= axis.nHigh)
        axis.nLow = axis.nHigh = 0;
    return axis;
}

} // namespace platform
