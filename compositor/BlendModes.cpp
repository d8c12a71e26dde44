// The keys of the blend modes and the whole-colour formulas (luminosity
// weights 0.3, 0.59, 0.11, as the published non-separable modes use).
#include "compositor/BlendModes.h"

#include <cstring>

namespace {

struct ModeKey {
    const char* pKey;
    BlendMode mode;
};

// Shorter keys are padded with a space to four characters, and the space takes part in the
// comparison.
constexpr ModeKey kModeKeys[] = {
    {"pass", BlendMode::kPassThrough},  {"norm", BlendMode::kNormal},      {"diss", BlendMode::kDissolve},
    {"dark", BlendMode::kDarken},       {"mul ", BlendMode::kMultiply},    {"idiv", BlendMode::kColorBurn},
    {"lbrn", BlendMode::kLinearBurn},   {"dkCl", BlendMode::kDarkerColor}, {"lite", BlendMode::kLighten},
    {"scrn", BlendMode::kScreen},       {"div ", BlendMode::kColorDodge},  {"lddg", BlendMode::kLinearDodge},
    {"lgCl", BlendMode::kLighterColor}, {"over", BlendMode::kOverlay},     {"sLit", BlendMode::kSoftLight},
    {"hLit", BlendMode::kHardLight},    {"vLit", BlendMode::kVividLight},  {"lLit", BlendMode::kLinearLight},
    {"pLit", BlendMode::kPinLight},     {"hMix", BlendMode::kHardMix},     {"diff", BlendMode::kDifference},
    {"smud", BlendMode::kExclusion},    {"fsub", BlendMode::kSubtract},    {"fdiv", BlendMode::kDivide},
    {"hue ", BlendMode::kHue},          {"sat ", BlendMode::kSaturation},  {"colr", BlendMode::kColor},
    {"lum ", BlendMode::kLuminosity},
};

float Lum(const float* c)
{
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

// Brings a colour whose luminosity was moved back into 0..1, keeping its
// luminosity and hue.
void ClipColor(float* c)
{
    // Taken once, before the loop changes c, so that all three channels are scaled by the same
    // factor. For {1.2, 0.5, 0.5}, l is 0.71 and x is 1.2: the factor 0.29 / 0.49 gives about {1,
    // 0.586, 0.586}, whose luminosity is still 0.71.
    const float l = Lum(c);
    const float n = std::min({c[0], c[1], c[2]});
    const float x = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) {
        if (n < 0.0f && l - n > 0.0f) {
            c[i] = l + (c[i] - l) * l / (l - n);
        }
        if (x > 1.0f && x - l > 0.0f) {
            c[i] = l + (c[i] - l) * (1.0f - l) / (x - l);
        }
    }
}

void SetLum(const float* c, float l, float* out)
{
    // The three weights add up to 1, so adding d to every channel moves the luminosity by exactly
    // d and keeps the differences between channels, until ClipColor has to shrink them.
    const float d = l - Lum(c);
    for (int i = 0; i < 3; ++i) {
        out[i] = c[i] + d;
    }
    ClipColor(out);
}

float Sat(const float* c)
{
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// The colour with its largest component at s, its smallest at 0 and the
// middle one scaled between them.
void SetSat(const float* c, float s, float* out)
{
    int iMax = 0;
    int iMin = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[iMax]) {
            iMax = i;
        }
        if (c[i] < c[iMin]) {
            iMin = i;
        }
    }
    // Strict comparisons leave both indices at 0 only when all three components are equal: a gray,
    // whose range of 0 could not be divided by.
    if (iMax == iMin) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    // The indices 0, 1 and 2 add up to 3, so the one left over is the middle. With c {0.2, 0.8,
    // 0.5} and s 0.3, mid is 0.3 * 0.3 / 0.6 = 0.15 and out becomes {0, 0.3, 0.15}.
    const int iMid = 3 - iMax - iMin;
    const float range = c[iMax] - c[iMin];
    const float mid = (c[iMid] - c[iMin]) * s / range;
    out[iMax] = s;
    out[iMid] = mid;
    out[iMin] = 0.0f;
}

} // namespace

BlendMode BlendModeFromKey(const std::array<char, 4>& key)
{
    // Exactly four bytes are compared, as the array has no terminator.
    for (const ModeKey& entry : kModeKeys) {
        if (std::memcmp(entry.pKey, key.data(), 4) == 0) {
            return entry.mode;
        }
    }
    return BlendMode::kNormal;
}

void Blend::WholeColor(BlendMode mode, const float* b, const float* s, float* out)
{
    // Built apart from out, which is written only at the end, since out may overlap an input.
    float result[3];
    float saturated[3];
    switch (mode) {
    // On equal luminosity the source is kept, here and for the lighter colour.
    case BlendMode::kDarkerColor:
        std::copy(s, s + 3, result);
        if (Lum(b) < Lum(s)) {
            std::copy(b, b + 3, result);
        }
        break;
    case BlendMode::kLighterColor:
        std::copy(s, s + 3, result);
        if (Lum(b) > Lum(s)) {
            std::copy(b, b + 3, result);
        }
        break;
    case BlendMode::kHue:
        // Saturation is set before luminosity, because SetSat shifts the luminosity and SetLum
        // then puts it right.
        SetSat(s, Sat(b), saturated);
        SetLum(saturated, Lum(b), result);
        break;
    case BlendMode::kSaturation:
        SetSat(b, Sat(s), saturated);
        SetLum(saturated, Lum(b), result);
        break;
    case BlendMode::kColor: SetLum(s, Lum(b), result); break;
    case BlendMode::kLuminosity: SetLum(b, Lum(s), result); break;
    default: std::copy(s, s + 3, result); break;
    }
    std::copy(result, result + 3, out);
}
