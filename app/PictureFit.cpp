#include "app/PictureFit.h"

bool FitPicture(std::int32_t nPictureWidth, std::int32_t nPictureHeight, std::int32_t nLimitRight,
                std::int32_t nLimitBottom, PictureFit& fit)
{
    fit = PictureFit{};
    // A side of 0 would divide by zero; the document never shows a
    // negative size, but it is no picture either.
    if (nPictureWidth <= 0 || nPictureHeight <= 0)
        return false;
    // The product is taken in 64 bits: a long side times the limit can pass
    // 2^31 although the quotient, never longer than the limit, always fits.
    if (nPictureWidth >= nPictureHeight) {
        fit.nWidth = nLimitRight;
        fit.nHeight =
            static_cast<std::int32_t>(static_cast<std::int64_t>(nLimitRight) * nPictureHeight / nPictureWidth);
    } else {
        fit.nHeight = nLimitBottom;
        fit.nWidth =
            static_cast<std::int32_t>(static_cast<std::int64_t>(nLimitBottom) * nPictureWidth / nPictureHeight);
    }
    if (fit.nWidth <= 0 || fit.nHeight <= 0) {
        fit = PictureFit{};
        return false;
    }
    return true;
}
