// The display bitmap: a white 24-bit bitmap of the picture's size that the
// pixel conversion then writes into.
#include "render/DisplayBitmap.h"

#include "platform/core/gdi.h"

namespace render {

void MakeDisplayBitmap(HBITMAP& hBitmap, std::int32_t nWidth, std::int32_t nHeight, std::int32_t nHorizontalResolution,
                       std::int32_t nVerticalResolution, std::int16_t nBitCount, BitmapStart start)
{
    const bool bWhite = start == BitmapStart::kWhite;
    HDC hScreen = GetDC(nullptr);
    if (hScreen == nullptr)
        return;

    BITMAPINFO info{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = nWidth;
    header.biHeight = nHeight; // positive: bottom-up
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(nBitCount);
    header.biCompression = BI_RGB;
    header.biSizeImage = 0;
    header.biXPelsPerMeter = nHorizontalResolution;
    header.biYPelsPerMeter = nVerticalResolution;
    header.biClrUsed = 0;
    header.biClrImportant = 0;

    // The new handle replaces the old one for good and nothing else owns the
    // old bitmap (the painter only borrows it), so it is released here, taken
    // or not. Releasing it before the new one is made keeps a large picture
    // from holding two bitmaps at once; a bitmap that the conversion will
    // cover whole takes the old one's store over when it is of the same
    // size, so that a second picture of that size is not written into pages
    // the system must clear first.
    HBITMAP hOld = hBitmap;
    hBitmap = nullptr;
    void* pBits = nullptr;
    if (bWhite) {
        if (hOld != nullptr)
            DeleteObject(hOld);
        hBitmap = CreateDIBSection(hScreen, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    } else {
        // Not cleared first either: at picture sizes that pass costs as much
        // as drawing the pixels.
        hBitmap = platform::ReplaceDIBSectionToOverwrite(hOld, &info, &pBits);
    }

    if (hBitmap != nullptr && bWhite) {
        HDC hMemory = CreateCompatibleDC(hScreen);
        if (hMemory != nullptr) {
            HGDIOBJ hPrevious = SelectObject(hMemory, hBitmap);
            const RECT all = {0, 0, nWidth, nHeight};
            FillRect(hMemory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            if (hPrevious != nullptr)
                SelectObject(hMemory, hPrevious);
            DeleteDC(hMemory);
        }
    }

    ReleaseDC(nullptr, hScreen);
}

} // namespace render
