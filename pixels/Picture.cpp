#include "pixels/Picture.h"

#include "pixels/HugePages.h"

#include <cstring>
#include <new>

namespace pixels {

std::unique_ptr<Picture> MakeRgbPicture(std::int32_t nWidth, std::int32_t nHeight, PictureStart start,
                                        std::unique_ptr<Picture> reuse)
{
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(nWidth > 0 ? nWidth : 0) * 3;
    const std::uint64_t stride = RgbRowBytes(nWidth);
    if (nWidth <= 0 || nHeight <= 0 || stride > kMostPictureBytes / static_cast<std::uint64_t>(nHeight))
        return nullptr;
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(nHeight);
    std::shared_ptr<std::uint8_t[]> store;
    if (reuse && reuse->pBits.use_count() == 1 && reuse->nStride * static_cast<std::size_t>(reuse->nHeight) == size &&
        reuse->nCapacity == 0)
        store = std::move(reuse->pBits);
    // The old picture goes before fresh memory is asked for, so that two
    // pictures' stores are never held at once.
    reuse.reset();
    auto picture = std::unique_ptr<Picture>(new (std::nothrow) Picture);
    if (!picture)
        return nullptr;
    if (!store) {
        std::uint8_t* bytes = new (std::nothrow) std::uint8_t[size];
        if (bytes == nullptr)
            return nullptr;
        try {
            store.reset(bytes);
        } catch (const std::bad_alloc&) {
            return nullptr; // reset has deleted the bytes
        }
        AdviseHugePages(bytes, size);
    }
    picture->nWidth = nWidth;
    picture->nHeight = nHeight;
    picture->nStride = static_cast<std::size_t>(stride);
    picture->pBits = std::move(store);
    std::uint8_t* const bits = picture->pBits.get();
    // The rows' padding is always cleared, so no byte of the store is ever
    // undefined; the pixels as the start says.
    if (start == PictureStart::kBlack) {
        std::memset(bits, 0, size);
    } else {
        for (std::uint8_t* row = bits; row < bits + size; row += stride) {
            if (start == PictureStart::kWhite)
                std::memset(row, 0xFF, static_cast<std::size_t>(rowBytes));
            std::memset(row + rowBytes, 0, static_cast<std::size_t>(stride - rowBytes));
        }
    }
    return picture;
}

} // namespace pixels
