// A picture as plain memory: its size, its rows and their order, the bytes
// a pixel takes and its resolution. Every room below the front ends draws
// into and reads from this type; the platform's bitmaps wrap it. A picture
// without a store (pBits null) has no pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pixels {

// 3 bytes a pixel (blue, green, red), rows padded to 4 bytes and stored
// bottom-up as a device-independent bitmap keeps them; or 4 bytes a pixel
// (blue, green, red, 255), top row first, as a desktop window's surface.
struct Picture {
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::size_t nStride = 0; // bytes from one row to the next in memory
    int nPixelBytes = 3;
    bool bTopDown = false;
    std::int32_t nXPelsPerMeter = 0;
    std::int32_t nYPelsPerMeter = 0;
    // The store, shared by the pictures that show the same pixels (the
    // document's picture and the bitmap the painter wraps around it).
    std::shared_ptr<std::uint8_t[]> pBits;
    std::size_t nCapacity = 0; // bytes of a store that outlives its sizes (a window's surface)

    // Memory of picture row y (0 = top row).
    std::uint8_t* Row(std::int32_t y) const
    {
        std::uint8_t* const base = pBits.get();
        if (bTopDown)
            return base + static_cast<std::size_t>(y) * nStride;
        return base + static_cast<std::size_t>(nHeight - 1 - y) * nStride;
    }
    bool HasPixels() const { return pBits != nullptr && nWidth > 0 && nHeight > 0; }
};

// Bytes of one padded row of 3-byte pixels, and of a whole picture of such
// rows; 0 for a size of 0 or below.
inline std::uint64_t RgbRowBytes(std::int32_t nWidth)
{
    return nWidth > 0 ? (static_cast<std::uint64_t>(nWidth) * 3 + 3) & ~std::uint64_t{3} : 0;
}
inline std::uint64_t RgbPictureBytes(std::int32_t nWidth, std::int32_t nHeight)
{
    return nHeight > 0 ? RgbRowBytes(nWidth) * static_cast<std::uint64_t>(nHeight) : 0;
}

// How MakeRgbPicture starts the pixels out; the padding at the end of each
// row is cleared whatever the start.
enum class PictureStart {
    kWhite,       // every pixel white
    kBlack,       // every pixel black
    kToOverwrite, // as found, for a caller that writes every pixel
};

// A 3-byte bottom-up picture of the given size and resolution. The store
// of reuse (a picture being given up, or null) is taken over when it is
// exactly the size needed and nothing else shares it, so that a picture
// replacing one of the same size writes into memory already in use;
// otherwise a fresh store is allocated. Null when the size is not positive
// or larger than a 32-bit bitmap can describe, or memory runs out.
std::unique_ptr<Picture> MakeRgbPicture(std::int32_t nWidth, std::int32_t nHeight, PictureStart start,
                                        std::unique_ptr<Picture> reuse = nullptr);

// The largest store a picture may have: its size must fit a bitmap
// header's 32-bit fields.
constexpr std::size_t kMostPictureBytes = 0x7FFFFFFF;

} // namespace pixels
