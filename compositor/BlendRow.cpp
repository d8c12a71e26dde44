// The source-over formula with a blend function B: the result alpha is
// as + ab - as ab, and the colour (as (1 - ab) s + as ab B(b, s) +
// (1 - as) ab b) divided by it. Within a kept alpha the colour is
// b + as (B(b, s) - b).
#include "compositor/BlendRow.h"

namespace {

template <BlendMode kMode> void SeparableRow(const BlendRowArgs& args)
{
    const float* sa = args.pSourceAlpha;
    const float* ba = args.pTargetAlpha;
    const std::int32_t n = args.nCount;
    if (args.bKeepAlpha) {
        for (int c = 0; c < args.nColors; ++c) {
            const float* s = args.pSource[c];
            float* b = args.pTarget[c];
            for (std::int32_t i = 0; i < n; ++i) {
                b[i] += sa[i] * (Blend::Channel<kMode>(b[i], s[i]) - b[i]);
            }
        }
        return;
    }
    // The weights of the source, the blended and the backdrop colour in the
    // result, the same for every channel of a pixel: worked out once.
    float* ws = args.pScratch;
    float* wm = ws + n;
    float* wb = wm + n;
    for (std::int32_t i = 0; i < n; ++i) {
        const float as = sa[i];
        const float ab = ba[i];
        const float ao = as + ab - as * ab;
        const float inverse = ao > 0.0f ? 1.0f / ao : 0.0f;
        ws[i] = as * (1.0f - ab) * inverse;
        wm[i] = as * ab * inverse;
        wb[i] = (1.0f - as) * ab * inverse;
    }
    for (int c = 0; c < args.nColors; ++c) {
        const float* s = args.pSource[c];
        float* b = args.pTarget[c];
        for (std::int32_t i = 0; i < n; ++i) {
            b[i] = ws[i] * s[i] + wm[i] * Blend::Channel<kMode>(b[i], s[i]) + wb[i] * b[i];
        }
    }
}

void UpdateAlpha(const BlendRowArgs& args)
{
    if (args.bKeepAlpha) {
        return;
    }
    const float* sa = args.pSourceAlpha;
    float* ba = args.pTargetAlpha;
    for (std::int32_t i = 0; i < args.nCount; ++i) {
        ba[i] = sa[i] + ba[i] - sa[i] * ba[i];
    }
}

// The blended colour of pixel i in mixed, with b and s its backdrop and
// source. For CMYK, darker and lighter colour compare the stored cyan,
// magenta and yellow as red, green and blue, darkened by the black.
void WholeColorModes(const BlendRowArgs& args, std::int32_t i, float* b, float* s, float* mixed)
{
    const int nColors = args.nColors;
    for (int c = 0; c < nColors; ++c) {
        b[c] = args.pTarget[c][i];
        s[c] = args.pSource[c][i];
    }
    if (nColors < 3) {
        // A gray has no hue or saturation: only luminosity and the
        // darker and lighter choices change it.
        switch (args.mode) {
        case BlendMode::kDarkerColor: mixed[0] = std::min(b[0], s[0]); break;
        case BlendMode::kLighterColor: mixed[0] = std::max(b[0], s[0]); break;
        case BlendMode::kLuminosity: mixed[0] = s[0]; break;
        default: mixed[0] = b[0]; break;
        }
        return;
    }
    if (nColors == 4 && (args.mode == BlendMode::kDarkerColor || args.mode == BlendMode::kLighterColor)) {
        const float lb = (0.3f * b[0] + 0.59f * b[1] + 0.11f * b[2]) * b[3];
        const float ls = (0.3f * s[0] + 0.59f * s[1] + 0.11f * s[2]) * s[3];
        const bool bBackdrop = args.mode == BlendMode::kDarkerColor ? lb < ls : lb > ls;
        std::copy(bBackdrop ? b : s, (bBackdrop ? b : s) + 4, mixed);
        return;
    }
    Blend::WholeColor(args.mode, b, s, mixed);
    if (nColors == 4) {
        // The black goes with the luminosity.
        mixed[3] = args.mode == BlendMode::kLuminosity ? s[3] : b[3];
    }
}

void WholeColorRow(const BlendRowArgs& args)
{
    const int nColors = args.nColors;
    for (std::int32_t i = 0; i < args.nCount; ++i) {
        float b[kMaxColorChannels];
        float s[kMaxColorChannels];
        float mixed[kMaxColorChannels];
        WholeColorModes(args, i, b, s, mixed);
        const float as = args.pSourceAlpha[i];
        const float ab = args.pTargetAlpha[i];
        for (int c = 0; c < nColors; ++c) {
            float& out = args.pTarget[c][i];
            if (args.bKeepAlpha) {
                out = b[c] + as * (mixed[c] - b[c]);
                continue;
            }
            const float ao = as + ab - as * ab;
            const float co = as * ((1.0f - ab) * s[c] + ab * mixed[c]) + (1.0f - as) * ab * b[c];
            out = ao > 0.0f ? co / ao : 0.0f;
        }
    }
}

void Dissolve(const BlendRowArgs& args)
{
    for (std::int32_t i = 0; i < args.nCount; ++i) {
        float& a = args.pSourceAlpha[i];
        a = DissolveKeeps(args.nX + i, args.nY, a) ? 1.0f : 0.0f;
    }
}

} // namespace

bool DissolveKeeps(std::int32_t nX, std::int32_t nY, float a)
{
    std::uint32_t h = static_cast<std::uint32_t>(nX) * 0x9E3779B1u ^ static_cast<std::uint32_t>(nY) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    const float threshold = static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
    return a > threshold;
}

void BlendRow(const BlendRowArgs& args)
{
    switch (args.mode) {
    case BlendMode::kDissolve:
        Dissolve(args);
        SeparableRow<BlendMode::kNormal>(args);
        break;
    case BlendMode::kPassThrough:
    case BlendMode::kNormal: SeparableRow<BlendMode::kNormal>(args); break;
    case BlendMode::kDarken: SeparableRow<BlendMode::kDarken>(args); break;
    case BlendMode::kMultiply: SeparableRow<BlendMode::kMultiply>(args); break;
    case BlendMode::kColorBurn: SeparableRow<BlendMode::kColorBurn>(args); break;
    case BlendMode::kLinearBurn: SeparableRow<BlendMode::kLinearBurn>(args); break;
    case BlendMode::kLighten: SeparableRow<BlendMode::kLighten>(args); break;
    case BlendMode::kScreen: SeparableRow<BlendMode::kScreen>(args); break;
    case BlendMode::kColorDodge: SeparableRow<BlendMode::kColorDodge>(args); break;
    case BlendMode::kLinearDodge: SeparableRow<BlendMode::kLinearDodge>(args); break;
    case BlendMode::kOverlay: SeparableRow<BlendMode::kOverlay>(args); break;
    case BlendMode::kSoftLight: SeparableRow<BlendMode::kSoftLight>(args); break;
    case BlendMode::kHardLight: SeparableRow<BlendMode::kHardLight>(args); break;
    case BlendMode::kVividLight: SeparableRow<BlendMode::kVividLight>(args); break;
    case BlendMode::kLinearLight: SeparableRow<BlendMode::kLinearLight>(args); break;
    case BlendMode::kPinLight: SeparableRow<BlendMode::kPinLight>(args); break;
    case BlendMode::kHardMix: SeparableRow<BlendMode::kHardMix>(args); break;
    case BlendMode::kDifference: SeparableRow<BlendMode::kDifference>(args); break;
    case BlendMode::kExclusion: SeparableRow<BlendMode::kExclusion>(args); break;
    case BlendMode::kSubtract: SeparableRow<BlendMode::kSubtract>(args); break;
    case BlendMode::kDivide: SeparableRow<BlendMode::kDivide>(args); break;
    default: WholeColorRow(args); break;
    }
    UpdateAlpha(args);
}
