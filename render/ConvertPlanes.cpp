// The conversion of 8-bit RGB pictures of exactly three channels, straight
// from a band of the channels' planes: a row of the display bitmap holds
// blue, green and red a pixel, which is the three planes interleaved in
// that order, so the band needs no interleaving of its own first.
#include "platform/core/gdi.h"
#include "psd/PsdDocument.h"
#include "psd/SampleLayout.h"
#include "render/PixelRun.h"

void CPsdDocument::ConvertRgbPlaneRows(const BYTE* const* pPlanes, std::int32_t nFirstRow, std::int32_t nRows)
{
    if (pPlanes == nullptr || m_hBitmap == nullptr || m_header.nWidth <= 0)
        return;
    HDC hdc = CreateCompatibleDC(nullptr);
    if (hdc == nullptr)
        return;
    HGDIOBJ hPrevious = SelectObject(hdc, m_hBitmap);
    const std::int32_t nWidth = m_header.nWidth;
    for (std::int32_t row = 0; row < nRows; ++row) {
        const std::int64_t first = static_cast<std::int64_t>(row) * nWidth;
        const BYTE* bgr[3] = {pPlanes[2] + first, pPlanes[1] + first, pPlanes[0] + first};
        const int y = nFirstRow + row;
        if (BYTE* pixels = render::RunStart(hdc, 0, y, nWidth)) {
            InterleavePieces(pixels, 3, 0, bgr, nWidth);
            continue;
        }
        for (int x = 0; x < nWidth; ++x)
            SetPixel(hdc, x, y, RGB(bgr[2][x], bgr[1][x], bgr[0][x]));
    }
    if (hPrevious != nullptr)
        SelectObject(hdc, hPrevious);
    DeleteDC(hdc);
}
