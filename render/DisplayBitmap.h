// The display bitmap: a 24-bit picture of the picture's size that the row
// conversion then writes into.
#pragma once

#include "pixels/Picture.h"

#include <cstdint>
#include <memory>

namespace render {

// How the new bitmap's pixels start out.
enum class BitmapStart {
    kWhite,       // filled white
    kToOverwrite, // left as found, for a conversion that writes every pixel
};

// Makes the bitmap in place of earlier, the picture it replaces for good
// (or null), which is released first, so that a large picture never holds
// two stores at once; a bitmap to be overwritten takes earlier's store over
// when it is of the same size and nothing shares it. Null when it cannot
// be made: a size of 0 or below, a bit count other than 24, too little
// memory.
std::unique_ptr<pixels::Picture> MakeDisplayBitmap(std::unique_ptr<pixels::Picture> earlier, std::int32_t nWidth,
                                                   std::int32_t nHeight, std::int32_t nHorizontalResolution,
                                                   std::int32_t nVerticalResolution, std::int16_t nBitCount,
                                                   BitmapStart start);

} // namespace render
