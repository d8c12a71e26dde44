// The window object behind an HWND: a Qt widget and what the platform keeps
// about it (id, styles, text, images, the dialog's font units, the modal
// loop, the paint surface). Private to the window layer.
#pragma once

#include "platform/window/winuser.h"

#include <QObject>
#include <QSize>
#include <string>

class CWnd;
class QEventLoop;
class QWidget;

enum class WindowKind { Dialog, Button, Edit, Static, ListBox, ComboBox, ScrollBar };

// Owned by its widget as a child object: it goes when the widget goes.
struct HWND__ : QObject {
    HWND__(QWidget* widget, WindowKind windowKind);
    ~HWND__() override;

    QWidget* pWidget;
    WindowKind kind;
    CWnd* pWnd = nullptr;          // the framework object attached to the window
    CWnd* pTemporaryWnd = nullptr; // made by CWnd::FromHandle, owned here
    WORD nId = 0;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    std::u16string strText;

    // Static controls: the one image shown and its kind.
    HANDLE hImage = nullptr;
    WPARAM nImageType = IMAGE_BITMAP;

    // Dialogs.
    HMODULE hModule = nullptr;
    HICON hBigIcon = nullptr;
    HICON hSmallIcon = nullptr;
    int nBaseUnitX = 4;
    int nBaseUnitY = 8;
    bool bCaptionOk = false; // the close button sends IDOK instead of IDCANCEL
    bool bEnded = false;
    int nResult = 0;
    QEventLoop* pModalLoop = nullptr;
    QSize lastNotifiedSize{-1, -1};

    // Painting: the client area's surface and what the next paint erases.
    HBITMAP hSurface = nullptr;
    bool bEraseRequested = true; // a new window is invalid all over
    bool bInvalidatedWithoutErase = false;
    bool bSurfaceFresh = false; // painted by UpdateWindow, not yet shown
    bool bPainting = false;
    RECT paintRect{};
};
