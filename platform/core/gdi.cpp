#include "platform/core/gdi.h"

#include <new>

namespace {

// A memory context starts with this placeholder selected, as on the device;
// it has no pixels, so drawing into such a context changes nothing.
GdiBitmap& DefaultBitmap()
{
    static GdiBitmap bitmap = [] {
        GdiBitmap b;
        b.bStock = true;
        return b;
    }();
    return bitmap;
}

GdiBrush& StockBrush(int object)
{
    static GdiBrush brushes[6];
    static const bool ready = [] {
        const COLORREF colors[6] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                    RGB(64, 64, 64),    RGB(0, 0, 0),       RGB(0, 0, 0)};
        for (int i = 0; i < 6; ++i) {
            brushes[i].bStock = true;
            brushes[i].color = colors[i];
        }
        brushes[NULL_BRUSH].bHollow = true;
        return true;
    }();
    (void)ready;
    return brushes[object];
}

void Attach(GdiDeviceContext& dc, GdiBitmap* bitmap)
{
    if (dc.pBitmap != nullptr)
        --dc.pBitmap->nSelections;
    dc.pBitmap = bitmap;
    dc.pTopRow = nullptr;
    dc.nRowStride = 0;
    dc.nSurfaceWidth = 0;
    dc.nSurfaceHeight = 0;
    if (dc.pBitmap != nullptr) {
        ++dc.pBitmap->nSelections;
        // Only a 24-bit DIB section at one device pixel a unit is reached
        // by the inline SetPixel.
        if (dc.pBitmap->pBits && dc.pBitmap->nWidth > 0 && dc.pBitmap->nHeight > 0 && dc.pBitmap->nPixelBytes == 3 &&
            !dc.pBitmap->bTopDown && dc.fScale == 1.0) {
            dc.pTopRow = dc.pBitmap->Row(0);
            dc.nRowStride = dc.pBitmap->nStride;
            dc.nSurfaceWidth = dc.pBitmap->nWidth;
            dc.nSurfaceHeight = dc.pBitmap->nHeight;
        }
    }
}

} // namespace

HDC GetDC(HWND hWnd)
{
    // Only the screen's context is offered here; the window layer hands out
    // the contexts of its windows.
    if (hWnd != nullptr)
        return nullptr;
    auto* dc = new (std::nothrow) GdiDeviceContext;
    if (dc != nullptr)
        dc->bScreen = true;
    return dc;
}

int ReleaseDC(HWND, HDC hdc)
{
    if (hdc == nullptr || !hdc->bScreen)
        return 0;
    delete hdc;
    return 1;
}

HDC CreateCompatibleDC(HDC)
{
    auto* dc = new (std::nothrow) GdiDeviceContext;
    if (dc != nullptr)
        dc->hBrush = &StockBrush(WHITE_BRUSH);
    return dc;
}

BOOL DeleteDC(HDC hdc)
{
    if (hdc == nullptr)
        return FALSE;
    Attach(*hdc, nullptr);
    delete hdc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ hObject)
{
    if (hdc == nullptr || hObject == nullptr)
        return nullptr;
    if (auto* bitmap = dynamic_cast<GdiBitmap*>(hObject)) {
        // The screen has no surface to select into.
        if (hdc->bScreen)
            return nullptr;
        GdiBitmap* previous = hdc->pBitmap != nullptr ? hdc->pBitmap : &DefaultBitmap();
        Attach(*hdc, bitmap == &DefaultBitmap() ? nullptr : bitmap);
        return previous;
    }
    if (dynamic_cast<GdiBrush*>(hObject) != nullptr) {
        HGDIOBJ previous = hdc->hBrush != nullptr ? hdc->hBrush : &StockBrush(WHITE_BRUSH);
        hdc->hBrush = hObject;
        return previous;
    }
    return nullptr;
}

void platform::SetContextScale(HDC hdc, double scale)
{
    if (hdc == nullptr || !(scale > 0.0))
        return;
    hdc->fScale = scale;
    // The geometry follows the new scale.
    Attach(*hdc, hdc->pBitmap);
}

HGDIOBJ GetStockObject(int object)
{
    if (object < WHITE_BRUSH || object > NULL_BRUSH)
        return nullptr;
    return &StockBrush(object);
}

BOOL DeleteObject(HGDIOBJ hObject)
{
    if (hObject == nullptr)
        return FALSE;
    if (hObject->bStock)
        return TRUE;
    // As on the device, an object still selected into a context stays.
    if (auto* bitmap = dynamic_cast<GdiBitmap*>(hObject); bitmap != nullptr && bitmap->nSelections > 0)
        return FALSE;
    delete hObject;
    return TRUE;
}
