#include "render/DisplayBitmap.h"

namespace render {

std::unique_ptr<pixels::Picture> MakeDisplayBitmap(std::unique_ptr<pixels::Picture> earlier, std::int32_t nWidth,
                                                   std::int32_t nHeight, std::int32_t nHorizontalResolution,
                                                   std::int32_t nVerticalResolution, std::int16_t nBitCount,
                                                   BitmapStart start)
{
    if (nBitCount != 24)
        return nullptr;
    // A white bitmap is filled anyway, so only one to be overwritten takes
    // the old store over: the fill would cost as much as the fresh pages.
    const bool white = start == BitmapStart::kWhite;
    if (white)
        earlier.reset();
    std::unique_ptr<pixels::Picture> picture = pixels::MakeRgbPicture(
        nWidth, nHeight, white ? pixels::PictureStart::kWhite : pixels::PictureStart::kToOverwrite, std::move(earlier));
    if (picture) {
        picture->nXPelsPerMeter = nHorizontalResolution;
        picture->nYPelsPerMeter = nVerticalResolution;
    }
    return picture;
}

} // namespace render
