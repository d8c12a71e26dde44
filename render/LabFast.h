// Lab colours for a run of pixels at once: the same colours as the exact
// per-pixel formula (render::LabToRgb) limited to 0..255, worked out
// with vector arithmetic where the processor has it. The argument for why
// the results are the formula's is in render/LabVectorForm.cpp.
#pragma once

#include "pixels/Color.h"

#include <algorithm>
#include <cstdint>

namespace render {

// A colour from red, green and blue limited to 0..255, as the pixel
// conversion draws the formulas' unlimited results.
inline pixels::Rgb LimitedRgb(int red, int green, int blue)
{
    return pixels::MakeRgb(static_cast<std::uint8_t>(std::clamp(red, 0, 255)),
                           static_cast<std::uint8_t>(std::clamp(green, 0, 255)),
                           static_cast<std::uint8_t>(std::clamp(blue, 0, 255)));
}

// The exact formula (render::LabToRgb), limited.
pixels::Rgb ExactLabColor(std::int32_t L, std::int32_t a, std::int32_t b);

// colors[i] = LimitedRgb of LabToRgb(L[i], a[i], b[i]) for i < count, for
// any integers; pixels outside L 0..100, a and b -128..127 take the exact
// formula.
void LabToLimitedColors(const std::int32_t* L, const std::int32_t* a, const std::int32_t* b, int count,
                        pixels::Rgb* colors);

// The same for 8-bit samples: pixel i's L, a and b samples are the bytes
// pSamples[i × nStep] to pSamples[i × nStep + 2], and no other byte is read.
// At 8 bits the pixel conversion's scales are exactly 25/64 and 1, so L is
// 25v/64 rounded down and a, b are v - 128.
void LabSamplesToLimitedColors(const std::uint8_t* pSamples, std::int64_t nStep, int count, pixels::Rgb* colors);

// The same for 8-bit samples from their planes: pixel i's L, a and b
// samples are pPlanes[0][i], pPlanes[1][i] and pPlanes[2][i].
void LabPlanesToLimitedColors(const std::uint8_t* const* pPlanes, int count, pixels::Rgb* colors);

// The Lab value of 8-bit samples.
inline void LabFromEightBitSamples(std::uint8_t vL, std::uint8_t va, std::uint8_t vb, std::int32_t& L, std::int32_t& a,
                                   std::int32_t& b)
{
    L = (vL * 25) >> 6;
    a = va - 128;
    b = vb - 128;
}

} // namespace render
