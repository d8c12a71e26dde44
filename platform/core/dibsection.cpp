// DIB sections: the bitmaps the program draws into and paints from, their
// pixels in one store of bottom-up rows, as the device keeps them.
#include "pixels/HugePages.h"
#include "platform/core/gdi.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// Largest pixel store a DIB section may have; its size must fit the
// header's 32-bit fields.
constexpr std::size_t kMaxBitmapBytes = static_cast<std::size_t>(std::numeric_limits<LONG>::max());

// The pixel store a DIB section of this header needs, when the platform
// can make one: 24-bit, bottom-up, of a positive size that fits the
// header's 32-bit fields.
struct DibLayout {
    std::size_t nRowBytes = 0;
    std::size_t nStride = 0;
    std::size_t nSize = 0;
};

bool LayoutOf(const BITMAPINFO* pbmi, UINT usage, HANDLE hSection, DWORD offset, DibLayout& layout)
{
    // The context only matters for palette colours: with DIB_RGB_COLORS it
    // is not needed and may be null, as on the device.
    if (pbmi == nullptr || usage != DIB_RGB_COLORS || hSection != nullptr || offset != 0)
        return false;
    const BITMAPINFOHEADER& header = pbmi->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != 24 ||
        header.biCompression != BI_RGB)
        return false;
    // Only bottom-up bitmaps of a positive size are made.
    if (header.biWidth <= 0 || header.biHeight <= 0)
        return false;
    layout.nRowBytes = static_cast<std::size_t>(header.biWidth) * 3;
    layout.nStride = (layout.nRowBytes + 3) & ~static_cast<std::size_t>(3);
    if (layout.nStride > kMaxBitmapBytes / static_cast<std::size_t>(header.biHeight))
        return false;
    layout.nSize = layout.nStride * static_cast<std::size_t>(header.biHeight);
    return true;
}

// A fresh store of nBytes for bitmap; false when memory runs out.
bool NewStore(GdiBitmap& bitmap, std::size_t nBytes)
{
    BYTE* bytes = new (std::nothrow) BYTE[nBytes];
    if (bytes == nullptr)
        return false;
    try {
        bitmap.pBits.reset(bytes);
    } catch (const std::bad_alloc&) {
        return false; // reset has deleted the bytes
    }
    return true;
}

// A DIB section as CreateDIBSection makes it, in store when one is given
// (of layout.nSize bytes) or else in fresh memory; bClear false leaves the
// pixel bytes as they are and clears only the rows' padding.
HBITMAP MakeDibSection(const BITMAPINFOHEADER& header, const DibLayout& layout, std::shared_ptr<BYTE[]> store,
                       bool bClear, void** ppvBits)
{
    auto* bitmap = new (std::nothrow) GdiBitmap;
    if (bitmap == nullptr)
        return nullptr;
    if (store) {
        bitmap->pBits = std::move(store);
    } else if (!NewStore(*bitmap, layout.nSize)) {
        delete bitmap;
        return nullptr;
    } else {
        pixels::AdviseHugePages(bitmap->pBits.get(), layout.nSize);
    }
    BYTE* const bits = bitmap->pBits.get();
    if (bClear) {
        // Fresh DIB sections start black on the device: zeroed memory.
        std::memset(bits, 0, layout.nSize);
    } else if (layout.nStride != layout.nRowBytes) {
        for (BYTE* row = bits; row < bits + layout.nSize; row += layout.nStride)
            std::memset(row + layout.nRowBytes, 0, layout.nStride - layout.nRowBytes);
    }
    bitmap->header = header;
    bitmap->nWidth = header.biWidth;
    bitmap->nHeight = header.biHeight;
    bitmap->nStride = layout.nStride;
    bitmap->nXPelsPerMeter = header.biXPelsPerMeter;
    bitmap->nYPelsPerMeter = header.biYPelsPerMeter;
    if (ppvBits != nullptr)
        *ppvBits = bits;
    return bitmap;
}

// The pixel store of hBitmap, taken out of it, when it is a DIB section
// that DeleteObject would delete and its store is nSize bytes; else null.
std::shared_ptr<BYTE[]> TakeStoreOfSize(HBITMAP hBitmap, std::size_t nSize)
{
    GdiBitmap* const bitmap = hBitmap;
    if (bitmap == nullptr || bitmap->bStock || bitmap->nSelections > 0 || bitmap->pBits.use_count() != 1 ||
        bitmap->nStride * static_cast<std::size_t>(bitmap->nHeight) != nSize)
        return nullptr;
    return std::move(bitmap->pBits);
}

} // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset)
{
    if (ppvBits != nullptr)
        *ppvBits = nullptr;
    DibLayout layout;
    if (!LayoutOf(pbmi, usage, hSection, offset, layout))
        return nullptr;
    return MakeDibSection(pbmi->bmiHeader, layout, nullptr, true, ppvBits);
}

HBITMAP platform::ReplaceDIBSectionToOverwrite(HBITMAP hRetiring, const BITMAPINFO* pbmi, void** ppvBits)
{
    if (ppvBits != nullptr)
        *ppvBits = nullptr;
    DibLayout layout;
    const bool valid = LayoutOf(pbmi, DIB_RGB_COLORS, nullptr, 0, layout);
    std::shared_ptr<BYTE[]> store = valid ? TakeStoreOfSize(hRetiring, layout.nSize) : nullptr;
    // The retiring bitmap goes before any fresh memory is asked for, so that
    // two pictures' stores are never held at once.
    if (hRetiring != nullptr)
        DeleteObject(hRetiring);
    if (!valid)
        return nullptr;
    return MakeDibSection(pbmi->bmiHeader, layout, std::move(store), false, ppvBits);
}

namespace platform {

HBITMAP CreateRgbBitmap(LONG width, LONG height, LONG xPelsPerMeter, LONG yPelsPerMeter)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biXPelsPerMeter = xPelsPerMeter;
    info.bmiHeader.biYPelsPerMeter = yPelsPerMeter;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

} // namespace platform

HBITMAP platform::ResizeSurface(HBITMAP hSurface, LONG width, LONG height)
{
    if (width <= 0 || height <= 0 ||
        static_cast<std::size_t>(width) > kMaxBitmapBytes / 4 / static_cast<std::size_t>(height)) {
        if (hSurface != nullptr)
            DeleteObject(hSurface);
        return nullptr;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t size = stride * static_cast<std::size_t>(height);
    GdiBitmap* surface = hSurface;
    if (surface == nullptr || size > surface->nCapacity) {
        if (surface != nullptr)
            DeleteObject(surface);
        // A quarter more than asked for, so that a window growing by hand
        // finds room for many steps before the next allocation.
        const std::size_t capacity = std::min(kMaxBitmapBytes, size + size / 4);
        auto* fresh = new (std::nothrow) GdiBitmap;
        if (fresh == nullptr)
            return nullptr;
        if (!NewStore(*fresh, capacity)) {
            delete fresh;
            return nullptr;
        }
        fresh->nCapacity = capacity;
        fresh->nPixelBytes = 4;
        fresh->bTopDown = true;
        surface = fresh;
    }
    surface->nWidth = width;
    surface->nHeight = height;
    surface->nStride = stride;
    surface->header = BITMAPINFOHEADER{};
    surface->header.biSize = sizeof(BITMAPINFOHEADER);
    surface->header.biWidth = width;
    surface->header.biHeight = -height;
    surface->header.biPlanes = 1;
    surface->header.biBitCount = 32;
    surface->header.biCompression = BI_RGB;
    return surface;
}

HBITMAP platform::BitmapOf(const pixels::Picture& picture)
{
    if (!picture.HasPixels())
        return nullptr;
    auto* bitmap = new (std::nothrow) GdiBitmap;
    if (bitmap == nullptr)
        return nullptr;
    static_cast<pixels::Picture&>(*bitmap) = picture;
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->header.biWidth = picture.nWidth;
    bitmap->header.biHeight = picture.bTopDown ? -picture.nHeight : picture.nHeight;
    bitmap->header.biPlanes = 1;
    bitmap->header.biBitCount = static_cast<WORD>(picture.nPixelBytes * 8);
    bitmap->header.biCompression = BI_RGB;
    bitmap->header.biXPelsPerMeter = picture.nXPelsPerMeter;
    bitmap->header.biYPelsPerMeter = picture.nYPelsPerMeter;
    return bitmap;
}
