// The graphics device interface, in memory: device-independent bitmaps,
// memory device contexts, the stock brushes, FillRect, SetPixel and
// StretchBlt. Pixels are reached only through these calls.
#pragma once

#include "pixels/Picture.h"
#include "pixels/StretchAxis.h"
#include "platform/core/win32.h"

#include <cstddef>
#include <memory>

// Every object a graphics handle points to.
struct GdiObject {
    virtual ~GdiObject() = default;
    bool bStock = false;
};

// A bitmap: a plain picture (pixels/Picture.h) with what the graphics calls
// keep beside it. A DIB section is a 3-byte bottom-up picture; a window's
// surface is stored as the desktop draws it instead: top row first, 4 bytes
// a pixel (blue, green, red, 255), so that showing it is a plain copy.
struct GdiBitmap final : GdiObject, pixels::Picture {
    BITMAPINFOHEADER header{};
    int nSelections = 0; // device contexts this bitmap is selected into
};

namespace platform {

// Picture row y of a bottom-up store whose top picture row is pTopRow, rows
// nStride bytes apart: the one place that knows the rows' order in memory.
inline BYTE* PictureRow(BYTE* pTopRow, std::size_t nStride, LONG y)
{
    return pTopRow - static_cast<std::size_t>(y) * nStride;
}

// A bitmap showing picture's pixels, sharing its store: what the painter
// selects into a context to draw a picture the document keeps. Null when
// the picture has no pixels or memory runs out; DeleteObject releases it,
// and the picture keeps its store.
HBITMAP BitmapOf(const pixels::Picture& picture);

} // namespace platform

struct GdiBrush final : GdiObject {
    COLORREF color = 0;
    bool bHollow = false;
};

// A device context. A memory context draws into the bitmap selected into it;
// the screen context has no surface of its own; the window layer makes paint
// contexts whose surface is the window's client area.
struct GdiDeviceContext {
    GdiBitmap* pBitmap = nullptr; // the drawing surface, or null
    // The surface's geometry, copied when a bitmap is selected so that
    // SetPixel finds a pixel with one look at the context: the top picture
    // row, the distance between rows and the size (0 x 0 without pixels).
    BYTE* pTopRow = nullptr;
    std::size_t nRowStride = 0;
    LONG nSurfaceWidth = 0;
    LONG nSurfaceHeight = 0;
    HGDIOBJ hBrush = nullptr;
    bool bScreen = false;
    // Device pixels a unit of the context's coordinates spans: a window's
    // paint context on a high-density desktop draws into device pixels.
    // SetPixel reaches such a surface, and any but a 24-bit DIB section, out
    // of line: the geometry above is then empty.
    double fScale = 1.0;
};

HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ hObject);
HGDIOBJ GetStockObject(int object);
BOOL DeleteObject(HGDIOBJ hObject);

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);

// Nearest pixel: destination offset d of a stretch of source length s onto
// destination length n reads source offset d * s / n. Painting and its tests
// share this rule (pixels/StretchAxis.h).
inline int StretchSourceOffset(int d, int s, int n)
{
    return pixels::NearestSourceOffset(d, s, n);
}

namespace platform {

// The memory of the n pixels from (x, y) rightwards, 3 bytes each in the
// order blue, green, red, when n is at least 1 and all of them lie inside
// the context's surface; null otherwise. With SetPixel the one way to a
// pixel: a caller that writes whole runs tests the bounds once a run.
inline BYTE* PixelRun(HDC hdc, int x, int y, int n)
{
    if (hdc == nullptr || n < 1 || x < 0 || static_cast<unsigned>(y) >= static_cast<unsigned>(hdc->nSurfaceHeight) ||
        n > hdc->nSurfaceWidth - x)
        return nullptr;
    return PictureRow(hdc->pTopRow, hdc->nRowStride, y) + static_cast<std::size_t>(x) * 3;
}

// SetPixel outside the fast geometry: a pixel outside the surface (none is
// set), or a surface that is scaled or not a 24-bit DIB section.
COLORREF SetPixelOutOfLine(HDC hdc, int x, int y, COLORREF color);
} // namespace platform

// Called once per pixel, so it does no lookup, locking or allocation: the
// handle is the context itself, and the context holds the geometry of the
// bitmap selected into it.
inline COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    BYTE* pixel = platform::PixelRun(hdc, x, y, 1);
    if (pixel == nullptr)
        return platform::SetPixelOutOfLine(hdc, x, y, color);
    pixel[0] = GetBValue(color);
    pixel[1] = GetGValue(color);
    pixel[2] = GetRValue(color);
    return color;
}

COLORREF GetPixel(HDC hdc, int x, int y);

namespace platform {

// CreateDIBSection for a caller that writes every pixel before anything
// reads them, in place of hRetiring, a bitmap the caller gives up (or
// null). The pixel bytes are left as they are found, so the first write is
// the only pass over fresh memory; the padding at the end of each row is
// cleared, so no byte of the store is ever undefined. hRetiring is deleted
// as DeleteObject deletes it, and when its pixel store is just the size the
// new bitmap needs, the new bitmap takes that store over instead of fresh
// memory: going from picture to picture of one size then writes into
// memory already in use, not into pages the system must first clear (the
// allocator does as much by itself for stores below a few tens of
// megabytes). The taken bytes hold the old picture until overwritten.
HBITMAP ReplaceDIBSectionToOverwrite(HBITMAP hRetiring, const BITMAPINFO* pbmi, void** ppvBits);

// A 24-bit bottom-up DIB section of the given size and resolution, made on
// the screen's context and zeroed; null when it cannot be made. For the
// layer's own surfaces and images.
HBITMAP CreateRgbBitmap(LONG width, LONG height, LONG xPelsPerMeter = 0, LONG yPelsPerMeter = 0);

// Has the context's coordinates span scale device pixels each (a window's
// paint context on a high-density desktop).
void SetContextScale(HDC hdc, double scale);

// A window's surface of the given size, stored as the desktop draws it (see
// GdiBitmap), made anew or, from hSurface (null: none yet), resized in
// place: a store large enough is kept, so resizing a window allocates
// nothing in most steps. The pixels are left undefined for the erase to
// set. Null when it cannot be made; hSurface is then deleted.
HBITMAP ResizeSurface(HBITMAP hSurface, LONG width, LONG height);

} // namespace platform
