// Blends one row of a source (a layer, or a group drawn on its own) into one
// row of a canvas: colour planes of 0..1 values, not premultiplied, and an
// alpha plane. The source's alpha already holds its opacity and masks.
#pragma once

#include "compositor/BlendModes.h"

#include <cstdint>

constexpr int kMaxColorChannels = 4;
constexpr int kBlendScratchRows = 3;

struct BlendRowArgs {
    BlendMode mode = BlendMode::kNormal;
    int nColors = 3;
    const float* pSource[kMaxColorChannels] = {};
    float* pSourceAlpha = nullptr; // dissolve turns it into 0 or 1 in place
    float* pTarget[kMaxColorChannels] = {};
    float* pTargetAlpha = nullptr;
    std::int32_t nCount = 0;
    // kBlendScratchRows rows of nCount values for the blend to work in.
    float* pScratch = nullptr;
    // Blend inside the target's alpha and leave it as it is, as a layer
    // clipped to the one below is drawn.
    bool bKeepAlpha = false;
    // The document position of the first pixel, which the dissolve pattern
    // depends on.
    std::int32_t nX = 0;
    std::int32_t nY = 0;
};

void BlendRow(const BlendRowArgs& args);

// The dissolve pattern: whether a pixel of alpha a is drawn whole (else not
// at all), the same for every drawing of the same position.
bool DissolveKeeps(std::int32_t nX, std::int32_t nY, float a);
