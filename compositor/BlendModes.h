// The blend modes: a layer's four-character key, and the formula that mixes
// a backdrop colour value b with a source value s, both 0..1. CMYK pictures
// are blended on their stored values (255 being no ink), as if additive, so
// that multiply darkens and screen lightens there too.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

enum class BlendMode {
    kPassThrough,
    kNormal,
    kDissolve,
    kDarken,
    kMultiply,
    kColorBurn,
    kLinearBurn,
    kDarkerColor,
    kLighten,
    kScreen,
    kColorDodge,
    kLinearDodge,
    kLighterColor,
    kOverlay,
    kSoftLight,
    kHardLight,
    kVividLight,
    kLinearLight,
    kPinLight,
    kHardMix,
    kDifference,
    kExclusion,
    kSubtract,
    kDivide,
    kHue,
    kSaturation,
    kColor,
    kLuminosity,
};

// The mode of a key; an unknown key draws as normal, as a layer whose mode
// this program does not know is still part of the picture.
BlendMode BlendModeFromKey(const std::array<char, 4>& key);

// Whether the mode mixes whole colours (hue, saturation, colour, luminosity,
// darker and lighter colour) rather than each channel on its own.
inline bool IsWholeColorMode(BlendMode mode)
{
    switch (mode) {
    case BlendMode::kDarkerColor:
    case BlendMode::kLighterColor:
    case BlendMode::kHue:
    case BlendMode::kSaturation:
    case BlendMode::kColor:
    case BlendMode::kLuminosity: return true;
    default: return false;
    }
}

namespace Blend {

inline float ColorBurn(float b, float s)
{
    if (b >= 1.0f) {
        return 1.0f;
    }
    if (s <= 0.0f) {
        return 0.0f;
    }
    return 1.0f - std::min(1.0f, (1.0f - b) / s);
}

inline float ColorDodge(float b, float s)
{
    if (b <= 0.0f) {
        return 0.0f;
    }
    if (s >= 1.0f) {
        return 1.0f;
    }
    return std::min(1.0f, b / (1.0f - s));
}

inline float HardLight(float b, float s)
{
    return s <= 0.5f ? 2.0f * b * s : 1.0f - 2.0f * (1.0f - b) * (1.0f - s);
}

// The soft light of the desktop editors: the square root of the backdrop
// throughout its light half, where the PDF form switches to a polynomial
// for dark backdrops.
inline float SoftLight(float b, float s)
{
    if (s <= 0.5f) {
        return b - (1.0f - 2.0f * s) * b * (1.0f - b);
    }
    return b + (2.0f * s - 1.0f) * (std::sqrt(b) - b);
}

inline float VividLight(float b, float s)
{
    return s <= 0.5f ? ColorBurn(b, 2.0f * s) : ColorDodge(b, 2.0f * s - 1.0f);
}

inline float Divide(float b, float s)
{
    if (s <= 0.0f) {
        return b <= 0.0f ? 0.0f : 1.0f;
    }
    return std::min(1.0f, b / s);
}

// One channel of a per-channel mode.
template <BlendMode kMode> inline float Channel(float b, float s)
{
    if constexpr (kMode == BlendMode::kDarken) {
        return std::min(b, s);
    } else if constexpr (kMode == BlendMode::kMultiply) {
        return b * s;
    } else if constexpr (kMode == BlendMode::kColorBurn) {
        return ColorBurn(b, s);
    } else if constexpr (kMode == BlendMode::kLinearBurn) {
        return std::max(0.0f, b + s - 1.0f);
    } else if constexpr (kMode == BlendMode::kLighten) {
        return std::max(b, s);
    } else if constexpr (kMode == BlendMode::kScreen) {
        return b + s - b * s;
    } else if constexpr (kMode == BlendMode::kColorDodge) {
        return ColorDodge(b, s);
    } else if constexpr (kMode == BlendMode::kLinearDodge) {
        return std::min(1.0f, b + s);
    } else if constexpr (kMode == BlendMode::kOverlay) {
        return HardLight(s, b);
    } else if constexpr (kMode == BlendMode::kSoftLight) {
        return SoftLight(b, s);
    } else if constexpr (kMode == BlendMode::kHardLight) {
        return HardLight(b, s);
    } else if constexpr (kMode == BlendMode::kVividLight) {
        return VividLight(b, s);
    } else if constexpr (kMode == BlendMode::kLinearLight) {
        return std::clamp(b + 2.0f * s - 1.0f, 0.0f, 1.0f);
    } else if constexpr (kMode == BlendMode::kPinLight) {
        return s <= 0.5f ? std::min(b, 2.0f * s) : std::max(b, 2.0f * s - 1.0f);
    } else if constexpr (kMode == BlendMode::kHardMix) {
        return b + s >= 1.0f ? 1.0f : 0.0f;
    } else if constexpr (kMode == BlendMode::kDifference) {
        return std::fabs(b - s);
    } else if constexpr (kMode == BlendMode::kExclusion) {
        return b + s - 2.0f * b * s;
    } else if constexpr (kMode == BlendMode::kSubtract) {
        return std::max(0.0f, b - s);
    } else if constexpr (kMode == BlendMode::kDivide) {
        return Divide(b, s);
    } else {
        return s; // normal and dissolve
    }
}

// The whole-colour modes on a colour of three components (red, green, blue;
// for CMYK the stored cyan, magenta and yellow). out may be b or s.
void WholeColor(BlendMode mode, const float* b, const float* s, float* out);

} // namespace Blend
