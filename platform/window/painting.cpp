// Painting: each window draws into a surface of its client area's size
// through the device's paint calls, and the widget shows that surface.
#include "platform/core/gdi.h"
#include "platform/window/window.h"
#include "platform/window/window_p.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>

using platform::IsLive;

namespace {

// The client area in device pixels: on a high-density desktop the surface
// has a pixel for every pixel of the screen, so nothing drawn is doubled.
QSize DeviceSize(HWND window, double& scale)
{
    scale = window->pWidget->devicePixelRatioF();
    if (!(scale > 0.0))
        scale = 1.0;
    const QSize size = window->pWidget->size();
    return QSize(static_cast<int>(std::lround(size.width() * scale)),
                 static_cast<int>(std::lround(size.height() * scale)));
}

void EnsureSurface(HWND window)
{
    double scale = 1.0;
    const QSize size = DeviceSize(window, scale);
    if (window->hSurface != nullptr && window->hSurface->nWidth == size.width() &&
        window->hSurface->nHeight == size.height())
        return;
    // The store stays across sizes; its pixels are all erased at once. A
    // window of no size has no surface.
    window->hSurface = platform::ResizeSurface(window->hSurface, size.width(), size.height());
    window->bEraseRequested = true;
    window->paintRect = RECT{0, 0, window->pWidget->width(), window->pWidget->height()};
}

} // namespace

namespace platform {

// The system erases what it uncovers; only an InvalidateRect without erasing
// leaves the old surface for the handler to draw over.
bool PaintClientArea(HWND window, const RECT& area)
{
    const bool erase = window->bEraseRequested || !window->bInvalidatedWithoutErase;
    window->bInvalidatedWithoutErase = false;
    window->paintRect = area;
    window->bEraseRequested = erase;
    window->bPainting = true;
    SendMessageW(window, WM_PAINT, 0, 0);
    if (!IsLive(window))
        return false;
    window->bPainting = false;
    window->bEraseRequested = false;
    return true;
}

void ShowClientArea(HWND window, const QRect& area)
{
    // UpdateWindow may have painted the surface already.
    if (window->bSurfaceFresh)
        window->bSurfaceFresh = false;
    else if (!PaintClientArea(window, RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1}))
        return;
    QPainter painter(window->pWidget);
    const GdiBitmap* surface = window->hSurface;
    if (surface == nullptr || !surface->pBits) {
        painter.fillRect(area, Qt::white);
        return;
    }
    // Stored as the desktop draws it: handed over without a conversion, at
    // one surface pixel a device pixel.
    QImage image(surface->pBits.get(), surface->nWidth, surface->nHeight, static_cast<qsizetype>(surface->nStride),
                 QImage::Format_RGB32);
    const double scale = window->pWidget->devicePixelRatioF();
    image.setDevicePixelRatio(scale);
    const QRectF source(area.x() * scale, area.y() * scale, area.width() * scale, area.height() * scale);
    painter.drawImage(QRectF(area), image, source);
}

const GdiBitmap* ClientSurface(HWND window)
{
    return IsLive(window) ? window->hSurface : nullptr;
}

} // namespace platform

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (!IsLive(window))
        return FALSE;
    window->bSurfaceFresh = false;
    if (erase)
        window->bEraseRequested = true;
    else
        window->bInvalidatedWithoutErase = true;
    if (rect != nullptr)
        window->pWidget->update(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
    else
        window->pWidget->update();
    return TRUE;
}

BOOL UpdateWindow(HWND window)
{
    if (!IsLive(window))
        return FALSE;
    // Paints now when something is invalid, as on the device; the widget
    // then only shows the surface.
    if (window->kind == WindowKind::Dialog && (window->bEraseRequested || window->bInvalidatedWithoutErase)) {
        const QSize size = window->pWidget->size();
        if (!platform::PaintClientArea(window, RECT{0, 0, size.width(), size.height()}))
            return TRUE;
        window->bSurfaceFresh = true;
        window->pWidget->update();
    }
    return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags)
{
    if (!IsLive(window) || region != nullptr)
        return FALSE;
    if ((flags & RDW_INVALIDATE) != 0)
        InvalidateRect(window, rect, (flags & RDW_ERASE) != 0);
    if ((flags & RDW_UPDATENOW) != 0) {
        UpdateWindow(window);
        // The surface goes to the desktop now, not at the next event.
        window->pWidget->repaint();
    }
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (paint == nullptr)
        return nullptr;
    *paint = PAINTSTRUCT{};
    if (!IsLive(window))
        return nullptr;
    if (!window->bPainting) {
        // Painting outside a paint event covers the whole client area.
        const QSize size = window->pWidget->size();
        window->paintRect = RECT{0, 0, size.width(), size.height()};
    }
    EnsureSurface(window);
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return nullptr;
    if (window->hSurface != nullptr)
        SelectObject(dc, window->hSurface);
    double scale = 1.0;
    DeviceSize(window, scale);
    platform::SetContextScale(dc, scale);
    paint->hdc = dc;
    paint->rcPaint = window->paintRect;
    if (window->bEraseRequested) {
        window->bEraseRequested = false;
        paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    }
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (paint == nullptr || paint->hdc == nullptr)
        return FALSE;
    DeleteDC(paint->hdc);
    return TRUE;
}
