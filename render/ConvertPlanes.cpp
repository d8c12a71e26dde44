// The conversion of 8-bit pictures straight from a band of their channels'
// planes, for the modes whose rows the planes give without interleaving:
// RGB of exactly three channels, whose bitmap row is the three planes
// interleaved as blue, green, red; and CMYK (or multichannel), whose row is
// worked out from the ink planes a run at a time.
#include "platform/core/gdi.h"
#include "psd/PsdDocument.h"
#include "psd/SampleLayout.h"
#include "render/CmykFormula.h"
#include "render/PixelRun.h"

namespace {

// Rows nFirstRow on of the document's bitmap from the planes: storeRow(pixels,
// first) fills a whole row that lies inside the bitmap from the planes'
// offset first; colorAt(i) gives the colour at plane offset i for the
// pixels of a row that SetPixel must clip.
template <typename StoreRow, typename ColorAt>
void ConvertPlaneRows(HBITMAP hBitmap, std::int32_t nWidth, std::int32_t nFirstRow, std::int32_t nRows,
                      StoreRow storeRow, ColorAt colorAt)
{
    if (hBitmap == nullptr || nWidth <= 0)
        return;
    HDC hdc = CreateCompatibleDC(nullptr);
    if (hdc == nullptr)
        return;
    HGDIOBJ hPrevious = SelectObject(hdc, hBitmap);
    for (std::int32_t row = 0; row < nRows; ++row) {
        const std::int64_t first = static_cast<std::int64_t>(row) * nWidth;
        const int y = nFirstRow + row;
        if (BYTE* pixels = render::RunStart(hdc, 0, y, nWidth)) {
            storeRow(pixels, first);
            continue;
        }
        for (int x = 0; x < nWidth; ++x)
            SetPixel(hdc, x, y, colorAt(first + x));
    }
    if (hPrevious != nullptr)
        SelectObject(hdc, hPrevious);
    DeleteDC(hdc);
}

} // namespace

void CPsdDocument::ConvertRgbPlaneRows(const BYTE* const* pPlanes, std::int32_t nFirstRow, std::int32_t nRows)
{
    if (pPlanes == nullptr)
        return;
    const std::int32_t nWidth = m_header.nWidth;
    ConvertPlaneRows(
        m_hBitmap, nWidth, nFirstRow, nRows,
        [pPlanes, nWidth](BYTE* pixels, std::int64_t first) {
            const BYTE* bgr[3] = {pPlanes[2] + first, pPlanes[1] + first, pPlanes[0] + first};
            InterleavePieces(pixels, 3, 0, bgr, nWidth);
        },
        [pPlanes](std::int64_t i) { return RGB(pPlanes[0][i], pPlanes[1][i], pPlanes[2][i]); });
}

void CPsdDocument::ConvertCmykPlaneRows(const BYTE* const* pPlanes, std::int32_t nFirstRow, std::int32_t nRows)
{
    if (pPlanes == nullptr)
        return;
    const std::int32_t nWidth = m_header.nWidth;
    // Black from the fourth channel when there is one; without it the ink
    // alone decides (a black sample of 256, no black).
    const BYTE* const pBlack = m_header.nChannels >= 4 ? pPlanes[3] : nullptr;
    ConvertPlaneRows(
        m_hBitmap, nWidth, nFirstRow, nRows,
        [pPlanes, pBlack, nWidth](BYTE* pixels, std::int64_t first) {
            const BYTE* inks[3] = {pPlanes[0] + first, pPlanes[1] + first, pPlanes[2] + first};
            render::StoreCmykPlaneRun(pixels, inks, pBlack != nullptr ? pBlack + first : nullptr, nWidth);
        },
        [pPlanes, pBlack](std::int64_t i) {
            const std::uint32_t blackShare = pBlack != nullptr ? pBlack[i] * 255u : render::kNoBlackShare;
            const auto level = [blackShare](BYTE ink) {
                return static_cast<BYTE>(render::CmykLevelFromEightBitSamples(ink, blackShare));
            };
            return RGB(level(pPlanes[0][i]), level(pPlanes[1][i]), level(pPlanes[2][i]));
        });
}
