// The tables of a stretch along one axis: for each destination pixel, the
// source pixels it covers and their weights, so that an average is exact
// in integers.
#pragma once

#include "platform/core/win32.h"

#include <cstdint>
#include <vector>

namespace platform {

// Longest source side averaged: every sum then fits its integer, and every
// quotient is exact in double precision. A longer side is sampled.
constexpr long long kLongestAveraged = 1 << 20;

// Along one axis, what destination pixel d reads: the source pixels
// [nFirst, nFirst + nCount), inside the source surface (those outside read
// as black and are left out), the first weighted nFirstWeight, the last
// nLastWeight, the others nMiddleWeight. The weights of a whole span add up
// to the axis's divisor.
struct Span {
    LONG nFirst = 0;
    LONG nCount = 0;
    std::uint32_t nFirstWeight = 0;
    std::uint32_t nMiddleWeight = 0;
    std::uint32_t nLastWeight = 0;
};

struct Axis {
    std::vector<Span> spans; // for the destination offsets [nBegin, nBegin + spans.size())
    std::uint32_t nDivisor = 1;
    LONG nLow = 0; // the source pixels any span reads: [nLow, nHigh)
    LONG nHigh = 0;
};

// Source pixel i covers [i * n, (i + 1) * n) and destination pixel d covers
// [d * s, (d + 1) * s), in whole units, so every weight is exact.
Axis MakeAxis(long long origin, int s, int n, int begin, int end, LONG surface);

} // namespace platform
