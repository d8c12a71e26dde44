// The tables of a stretch along one axis: for each destination pixel, the
// source pixels it covers and their weights, so that an average is exact
// in integers. A span with no source pixel (nCount 0) lies outside the
// source and reads as black.
#pragma once

#include <cstdint>
#include <vector>

namespace pixels {

// Longest source side a stretch averages by default: every sum then fits
// its integer, and every quotient is exact in double precision. A longer
// side is sampled.
constexpr std::int64_t kLongestAveraged = 1 << 20;

// Nearest pixel: destination offset d of a stretch of source length s onto
// destination length n reads source offset d * s / n.
inline std::int32_t NearestSourceOffset(std::int32_t d, std::int32_t s, std::int32_t n)
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(d) * s / n);
}

// Along one axis, what destination pixel d reads: the source pixels
// [nFirst, nFirst + nCount), inside the source surface (those outside read
// as black and are left out), the first weighted nFirstWeight, the last
// nLastWeight, the others nMiddleWeight. The weights of a whole span add up
// to the axis's divisor.
struct Span {
    std::int32_t nFirst = 0;
    std::int32_t nCount = 0;
    std::uint32_t nFirstWeight = 0;
    std::uint32_t nMiddleWeight = 0;
    std::uint32_t nLastWeight = 0;
};

struct Axis {
    std::vector<Span> spans; // for the destination offsets [begin, end) of MakeAxis
    std::uint32_t nDivisor = 1;
    std::int32_t nLow = 0; // the source pixels any span reads: [nLow, nHigh)
    std::int32_t nHigh = 0;
};

// The spans of destination offsets [begin, end) of a stretch of the source
// pixels [origin, origin + s) onto n pixels, in a source surface `surface`
// pixels long. Source pixel i covers [i * n, (i + 1) * n) and destination
// pixel d covers [d * s, (d + 1) * s), in whole units, so every weight is
// exact. An axis that shrinks is averaged when s is at most longest, and
// sampled otherwise; one that keeps or grows its length takes the nearest
// pixel.
Axis MakeAxis(std::int64_t origin, std::int32_t s, std::int32_t n, std::int32_t begin, std::int32_t end,
              std::int32_t surface, std::int64_t longest = kLongestAveraged);

} // namespace pixels
