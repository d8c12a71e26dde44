// The display bitmap: a 24-bit bitmap of the picture's size that the row
// conversion then writes into.
#pragma once

#include "platform/core/win32.h"

#include <cstdint>

namespace render {

// How the new bitmap's pixels start out.
enum class BitmapStart {
    kWhite,       // filled white
    kToOverwrite, // left as found, for a conversion that writes every pixel
};

// Makes the bitmap and stores its handle in hBitmap, null when it cannot be
// made; the bitmap hBitmap held before is released. Without a screen
// context nothing happens and hBitmap keeps its value.
void MakeDisplayBitmap(HBITMAP& hBitmap, std::int32_t nWidth, std::int32_t nHeight, std::int32_t nHorizontalResolution,
                       std::int32_t nVerticalResolution, std::int16_t nBitCount, BitmapStart start);

} // namespace render
