// Colour modes, numbered as PSD files number them, and the palette that
// indexed pictures are drawn from.
#pragma once

#include <cstdint>

namespace ColorMode {

constexpr std::int16_t kBitmap = 0;
constexpr std::int16_t kGrayscale = 1;
constexpr std::int16_t kIndexed = 2;
constexpr std::int16_t kRgb = 3;
constexpr std::int16_t kCmyk = 4;
constexpr std::int16_t kMultichannel = 7;
constexpr std::int16_t kDuotone = 8;
constexpr std::int16_t kLab = 9;

} // namespace ColorMode

// An indexed picture's palette: 256 red values, then 256 green, then 256
// blue.
constexpr std::int32_t kPaletteEntries = 256;
constexpr std::int32_t kPaletteBytes = 3 * kPaletteEntries;
