// The CMYK to RGB formula, inline so that the pixel conversion pays no call
// for it: each of red, green and blue is v = ink × (1 - black) + black, then
// (1 - v) × 255 + 0.5 rounded down. Built without floating-point contraction
// like the rest of the colour arithmetic.
#pragma once

#include <cstdint>

namespace render {

// floor for values that fit an int, without the library call that a
// baseline x86-64 build makes for std::floor: the same integer for every
// such value.
inline int FloorToInt(double value)
{
    const int truncated = static_cast<int>(value);
    return truncated - (value < static_cast<double>(truncated) ? 1 : 0);
}

inline void CmykToRgb(double c, double m, double y, double k, int& red, int& green, int& blue)
{
    const double w = 1.0 - k;
    // Adding 0.5 before rounding down rounds halves upward: 127.5 gives 128.
    const auto channel = [w, k](double ink) {
        const double v = ink * w + k;
        return FloorToInt((1.0 - v) * 255.0 + 0.5);
    };
    red = channel(c);
    green = channel(m);
    blue = channel(y);
}

// One channel of the formula for stored samples of a picture of 8 or 16
// bits, evaluated in integers. With d the depth, an ink sample a and a black
// sample b (b = 2^d when the picture has no black channel, which is k = 0),
// the inks are ink = 1 - a/2^d and k = 1 - b/2^d, so
//     v = ink × (1 - k) + k = (2^2d - a × b) / 2^2d, and 1 - v = a × b / 2^2d.
// Every intermediate of the double formula is then a multiple of 2^-2d
// below 2^9 (at most 41 significant bits), so the double arithmetic is exact
// and the formula's result is exactly
//     floor(a × b × 255 / 2^2d + 0.5) = (a × b × 255 + 2^(2d-1)) >> 2d,
// which lies in 0..255. The pixel conversion uses this form: the same
// integers as the double formula, without its per-pixel cost.
inline int CmykLevelFromSamples(std::uint32_t ink, std::uint32_t black, int depth)
{
    const std::uint64_t product = static_cast<std::uint64_t>(ink) * black * 255;
    return static_cast<int>((product + (std::uint64_t{1} << (2 * depth - 1))) >> (2 * depth));
}

// The black sample's share, 255 × the black sample, of a picture without a
// black channel: a black sample of 2^8.
constexpr std::uint32_t kNoBlackShare = 256u * 255u;

// The same at 8 bits in 32-bit arithmetic (a × b × 255 + 2^15 < 2^32), with
// the black sample's share b × 255 formed once for the three inks of a
// pixel: blackShare is 255 × the black sample, or 255 × 256 without black.
inline int CmykLevelFromEightBitSamples(std::uint32_t ink, std::uint32_t blackShare)
{
    return static_cast<int>((ink * blackShare + 0x8000u) >> 16);
}

} // namespace render
