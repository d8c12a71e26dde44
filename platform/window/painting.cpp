// Painting: each window draws into a surface of its client area's size
// through the device's paint calls, and the widget shows that surface.
#include "platform/window/images_p.h"
#include "platform/window/window.h"
#include "platform/window/window_p.h"

#include <QPainter>
#include <QWidget>

using platform::IsLive;

namespace {

void EnsureSurface(HWND window)
{
    const QSize size = window->pWidget->size();
    if (window->hSurface != nullptr && window->hSurface->nWidth == size.width() &&
        window->hSurface->nHeight == size.height())
        return;
    if (window->hSurface != nullptr) {
        DeleteObject(window->hSurface);
        window->hSurface = nullptr;
    }
    if (size.width() <= 0 || size.height() <= 0)
        return;
    window->hSurface = platform::CreateRgbBitmap(size.width(), size.height());
    // A new surface holds nothing yet: all of it is erased.
    window->bEraseRequested = true;
    window->paintRect = RECT{0, 0, size.width(), size.height()};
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
    if (window->hSurface != nullptr)
        painter.drawImage(area, ImageFromBitmap(*window->hSurface), area);
    else
        painter.fillRect(area, Qt::white);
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
