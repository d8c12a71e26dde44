// Which pictures the pixel conversion can show. The image data stage asks
// before it makes a bitmap; the conversion keeps to the same rule for the
// modes and the palette, so the two cannot drift apart.
#pragma once

#include "render/SampleFormat.h"

#include <cstdint>

namespace render {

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
inline bool PaletteShowable(const SampleFormat& format)
{
    return format.pPalette != nullptr && format.nPaletteBytes == kPaletteBytes &&
           (format.nColorCount > 0 || format.nColorCount == -1);
}

// True when the conversion can show a picture of this description: a mode
// it knows, at least the channels it reads, and for indexed a usable
// palette.
inline bool CanShowPicture(const SampleFormat& format)
{
    const int needed = ChannelsShown(format.nColorMode);
    if (needed == 0 || format.nChannels < needed)
        return false;
    return format.nColorMode != ColorMode::kIndexed || PaletteShowable(format);
}

} // namespace render
