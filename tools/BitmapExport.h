// Reads a display bitmap out for saving: its header and its pixels as
// top-down RGB rows. This is the one place outside the graphics calls that
// looks at a bitmap's memory, so that writers need not go through a device
// context once per pixel.
#pragma once

#include "platform/core/win32.h"

#include <cstddef>
#include <vector>

struct ExportedBitmap {
    BITMAPINFOHEADER header{}; // as the bitmap was made, resolution included
    LONG nWidth = 0;
    LONG nHeight = 0;
    std::vector<BYTE> rgb; // nHeight rows from the top, nWidth * 3 bytes each: red, green, blue

    const BYTE* Row(LONG y) const { return rgb.data() + static_cast<std::size_t>(y) * RowBytes(); }
    std::size_t RowBytes() const { return static_cast<std::size_t>(nWidth) * 3; }
};

// False when there is no bitmap or its copy cannot be allocated.
bool ExportBitmap(HBITMAP hBitmap, ExportedBitmap& exported);
