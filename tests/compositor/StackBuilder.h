// Builds layer stacks in memory for the compositor's tests: layers of known
// pixels, drawn and read back as 8- or 16-bit values of the document's
// channels.
#pragma once

#include "compositor/CompositeReport.h"
#include "compositor/LayerStack.h"

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

inline std::array<char, 4> Key(const char* text)
{
    return {text[0], text[1], text[2], text[3]};
}

// One channel's samples, 8 or 16 bits, from values 0..1.
inline std::vector<std::uint8_t> Samples(const std::vector<double>& values, int nDepth)
{
    std::vector<std::uint8_t> bytes;
    for (double v : values) {
        if (nDepth == 16) {
            const auto s = static_cast<unsigned>(v * 65535.0 + 0.5);
            bytes.push_back(static_cast<std::uint8_t>(s >> 8));
            bytes.push_back(static_cast<std::uint8_t>(s));
        } else {
            bytes.push_back(static_cast<std::uint8_t>(v * 255.0 + 0.5));
        }
    }
    return bytes;
}

// A layer whose pixels are given channel by channel (0.. colour, then the
// transparency when alpha is not empty) over bounds.
inline LayerRecord PixelLayer(const LayerRect& bounds, const std::vector<std::vector<double>>& colors,
                              const std::vector<double>& alpha, int nDepth = 8, const char* mode = "norm")
{
    LayerRecord layer;
    layer.bounds = bounds;
    layer.blendMode = Key(mode);
    for (std::size_t c = 0; c < colors.size(); ++c) {
        layer.channels.push_back(LayerChannel{static_cast<std::int16_t>(c), Samples(colors[c], nDepth)});
    }
    if (!alpha.empty()) {
        layer.channels.push_back(LayerChannel{LayerChannelId::kTransparency, Samples(alpha, nDepth)});
    }
    return layer;
}

// A layer of one colour (values 0..1 per channel) and one alpha over bounds.
inline LayerRecord FlatLayer(const LayerRect& bounds, const std::vector<double>& color, double alpha = 1.0,
                             int nDepth = 8, const char* mode = "norm")
{
    const auto n = static_cast<std::size_t>((bounds.nBottom - bounds.nTop) * (bounds.nRight - bounds.nLeft));
    std::vector<std::vector<double>> colors;
    for (double v : color) {
        colors.emplace_back(n, v);
    }
    return PixelLayer(bounds, colors, std::vector<double>(n, alpha), nDepth, mode);
}

inline LayerRecord Divider()
{
    LayerRecord record;
    record.nSection = LayerSection::kBoundingDivider;
    return record;
}

inline LayerRecord GroupRecord(const char* mode = "pass", std::uint8_t nOpacity = 255)
{
    LayerRecord record;
    record.nSection = LayerSection::kOpenFolder;
    record.blendMode = Key(mode);
    record.nOpacity = nOpacity;
    return record;
}

inline LayerStack Stack(std::int32_t nWidth, std::int32_t nHeight, std::int16_t nMode = DocumentMode::kRgb,
                        std::int16_t nDepth = 8)
{
    LayerStack stack;
    stack.nWidth = nWidth;
    stack.nHeight = nHeight;
    stack.nColorMode = nMode;
    stack.nDepth = nDepth;
    return stack;
}

// The drawn picture, one value per sample (pixel-interleaved), and how the
// drawing went.
struct Drawn {
    CompositeOutcome outcome = CompositeOutcome::kUnsupported;
    std::vector<unsigned> samples;
    CompositeReport report;
    int nSinkCalls = 0;
};

inline Drawn Draw(const LayerStack& stack, const CompositeBudget& budget = {})
{
    Drawn drawn;
    const int nColors = stack.nColorMode == DocumentMode::kGrayscale ? 1
                        : stack.nColorMode == DocumentMode::kCmyk    ? 4
                                                                     : 3;
    drawn.outcome = CompositeLayersReporting(
        stack, budget,
        [&](const std::uint8_t* pSamples, std::int32_t, std::int32_t nRows) {
            ++drawn.nSinkCalls;
            const std::size_t n = static_cast<std::size_t>(nRows) * stack.nWidth * nColors;
            for (std::size_t i = 0; i < n; ++i) {
                drawn.samples.push_back(stack.nDepth == 16 ? (pSamples[2 * i] << 8) | pSamples[2 * i + 1]
                                                           : pSamples[i]);
            }
        },
        drawn.report);
    return drawn;
}

// A test name from a case's description: letters and digits kept, the rest
// as underscores.
inline std::string CaseName(const char* pWhat)
{
    std::string name;
    for (const char* p = pWhat; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}
