// Where the picture goes: its size when it is drawn into the dialog, kept
// in proportion.
#pragma once

#include <cstdint>

struct PictureFit {
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
};

// A wide or square picture (width >= height) is drawn nLimitRight wide, a
// tall one nLimitBottom high; the other side follows from the picture's
// proportions, truncated toward zero. False, with an empty fit, when there
// is nothing to draw: a picture without pixels, or a drawn side of 0 or
// less.
bool FitPicture(std::int32_t nPictureWidth, std::int32_t nPictureHeight, std::int32_t nLimitRight,
                std::int32_t nLimitBottom, PictureFit& fit);
