// One colour packed in 32 bits as red | green << 8 | blue << 16: the
// packing of the platform's colour references, so that colours pass
// between the rooms unchanged.
#pragma once

#include <cstdint>

namespace pixels {

using Rgb = std::uint32_t;

constexpr Rgb MakeRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return static_cast<Rgb>(red) | static_cast<Rgb>(green) << 8 | static_cast<Rgb>(blue) << 16;
}
constexpr std::uint8_t RedOf(Rgb color)
{
    return static_cast<std::uint8_t>(color);
}
constexpr std::uint8_t GreenOf(Rgb color)
{
    return static_cast<std::uint8_t>(color >> 8);
}
constexpr std::uint8_t BlueOf(Rgb color)
{
    return static_cast<std::uint8_t>(color >> 16);
}

} // namespace pixels
