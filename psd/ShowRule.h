// Which pictures the pixel conversion can show. The image data stage asks
// before it makes a bitmap; the conversion keeps to the same rule for the
// modes and the palette, so the two cannot drift apart.
#pragma once

#include "psd/PsdRecords.h"

#include <cstdint>

// Channels the conversion reads a pixel for a colour mode; 0 for a mode it
// cannot show (bitmap and unknown modes).
inline int ChannelsShown(std::int16_t nColorMode)
{
    switch (nColorMode) {
    case ColorMode::kGrayscale:
    case ColorMode::kIndexed:
    case ColorMode::kDuotone: return 1;
    case ColorMode::kRgb:
    case ColorMode::kMultichannel:
    case ColorMode::kLab: return 3;
    case ColorMode::kCmyk: return 4;
    default: return 0;
    }
}

// An indexed picture is drawn from a whole palette, and only when the file
// had no colour-count resource (-1) or one above 0.
inline bool PaletteShowable(const ColorModeData& colorModeData, std::int16_t nColorCount)
{
    return colorModeData.pData != nullptr && colorModeData.nLength == kPaletteBytes &&
           (nColorCount > 0 || nColorCount == -1);
}

// True when the conversion can show a picture of this header: a mode it
// knows, at least the channels it reads, and for indexed a usable palette.
inline bool CanShowPicture(const PsdHeader& header, const ColorModeData& colorModeData, std::int16_t nColorCount)
{
    const int needed = ChannelsShown(header.nColorMode);
    if (needed == 0 || header.nChannels < needed)
        return false;
    return header.nColorMode != ColorMode::kIndexed || PaletteShowable(colorModeData, nColorCount);
}
