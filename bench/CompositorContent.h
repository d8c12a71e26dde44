// The layers of the compositor's benchmark document: ten layers over a
// 4000 x 3000 RGB picture at 8 bits, each a soft-edged shape of its own
// colour, in steps of 8 pixels so that run-length data stays small, with a
// blend mode and an opacity of its own. The same layers every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace CompositorContent {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kLayers = 10;

struct LayerLook {
    const char* mode;
    unsigned opacity;
};

// Normal at the bottom, then the common modes.
inline LayerLook Look(int layer)
{
    static const LayerLook looks[kLayers] = {{"norm", 255}, {"mul ", 255}, {"scrn", 200}, {"over", 255}, {"norm", 180},
                                             {"sLit", 255}, {"dark", 230}, {"lite", 255}, {"hLit", 160}, {"norm", 128}};
    return looks[layer];
}

// Channel c (0..2 colour, 3 alpha) of layer l as 8-bit samples, row after
// row over the whole picture.
inline std::vector<std::uint8_t> Plane(int layer, int c)
{
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(kWidth) * kHeight);
    const double cx = kWidth * (0.2 + 0.06 * layer);
    const double cy = kHeight * (0.3 + 0.04 * layer);
    const double radius = kHeight * (0.25 + 0.02 * (layer % 4));
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = plane.data() + static_cast<std::size_t>(y) * kWidth;
        const int qy = y & ~7;
        for (int x = 0; x < kWidth; ++x) {
            const int qx = x & ~7;
            if (c == 3) {
                const double d = std::hypot(qx - cx, qy - cy);
                const double edge = std::clamp((radius - d) / 64.0, 0.0, 1.0);
                row[x] = layer == 0 ? 255 : static_cast<std::uint8_t>(edge * 255.0);
            } else {
                const int value = (qx * (c + 1) / 31 + qy * (3 - c) / 23 + layer * 37) & 0xFF;
                row[x] = static_cast<std::uint8_t>(value);
            }
        }
    }
    return plane;
}

} // namespace CompositorContent
