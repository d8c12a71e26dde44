// The plain description of the samples a decoder hands over for drawing:
// what the picture is (colour mode, channels, depth, width, palette) and
// how its rows are laid out. The conversion needs nothing else of the file.
#pragma once

#include "pixels/Color.h"
#include "render/ColorModes.h"

#include <cstdint>

namespace render {

enum class SampleLayout {
    // One block of rows, every channel of a pixel together, each sample as
    // wide as the depth asks, most significant byte first; RGB at 16 bits
    // keeps only the high byte of each sample (StoredSampleBytes).
    kInterleaved,
    // One plane a channel, one byte a sample, for a band of rows.
    kPlanes,
};

struct SampleFormat {
    std::int16_t nColorMode = -1;
    std::int16_t nChannels = 0;
    std::int16_t nDepth = 0;
    std::int32_t nWidth = 0;
    SampleLayout layout = SampleLayout::kInterleaved;
    // Indexed pictures: the colour mode data and the colour count the file
    // gave (-1 when it gave none).
    const std::uint8_t* pPalette = nullptr;
    std::int32_t nPaletteBytes = 0;
    std::int16_t nColorCount = -1;
};

// Bytes one sample takes in interleaved rows: the depth in whole bytes,
// but 1 for RGB at 16 bits, whose low bytes are never drawn and so never
// kept.
inline std::int64_t StoredSampleBytes(std::int16_t nColorMode, std::int16_t nDepth)
{
    const std::int64_t bytes = nDepth / 8;
    return nColorMode == ColorMode::kRgb && bytes == 2 ? 1 : bytes;
}

} // namespace render
