/*
 * Copies a display bitmap into plain memory, pixel by pixel, turning its blue-green-red bytes into
 * red-green-blue rows without padding.
 */
#include "tools/BitmapExport.h"

#include "platform/core/gdi.h"

#include <new>
#include <utility>

bool ExportBitmap(HBITMAP hBitmap, ExportedBitmap& exported)
{
    if (hBitmap == nullptr || !hBitmap->pBits || hBitmap->nWidth <= 0 || hBitmap->nHeight <= 0)
        return false;
    // Filled as a local and moved out at the end, so a failed allocation leaves the caller's
    // exported as it was.
    ExportedBitmap result;
    result.header = hBitmap->header;
    result.nWidth = hBitmap->nWidth;
    result.nHeight = hBitmap->nHeight;
    try {
        result.rgb.resize(result.RowBytes() * static_cast<std::size_t>(result.nHeight));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (LONG y = 0; y < result.nHeight; ++y) {
        const BYTE* in = hBitmap->Row(y);
        BYTE* out = result.rgb.data() + static_cast<std::size_t>(y) * result.RowBytes();
        for (LONG x = 0; x < result.nWidth; ++x, in += 3, out += 3) {
            // Bytes 0 and 2 trade places: a stored 10 20 30 comes out as 30 20 10.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    exported = std::move(result);
    return true;
}
