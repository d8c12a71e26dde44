// The window object behind an HWND, a Qt widget and what the platform keeps
// about it, and what the window layer's files share. Private to the window
// layer.
#pragma once

#include "platform/window/winuser.h"

#include <QFont>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>
#include <string>

class QEventLoop;
class QRect;
class QWidget;

namespace platform {
struct DialogItemRecord;
struct TemplateName;
} // namespace platform

enum class WindowKind { Dialog, Button, Edit, Static, ListBox, ComboBox, ScrollBar };

// Owned by its widget as a child object: it goes when the widget goes.
struct HWND__ : QObject {
    HWND__(QWidget* widget, WindowKind windowKind);
    ~HWND__() override;

    QWidget* pWidget;
    WindowKind kind;
    WNDPROC pfnWndProc = &DefWindowProcW;
    LONG_PTR nUserData = 0; // GWLP_USERDATA: the owner's, never read here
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
    // The template's font and its base units at the handheld's density; the
    // dialog shows and measures them at nDensity.
    QFont templateFont;
    int nBaseUnitX = 4;
    int nBaseUnitY = 8;
    int nDensity = 4;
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

namespace platform {

// A handle of a window that exists now; a stale handle is never followed.
bool IsLive(HWND window);

QString ToQString(const std::u16string& text);

// The screen and the window that is the screen (windows and positions):
// its client size, or the handheld's screen while no window is the screen.
QSize Screen();
HWND& ScreenWindow();

// Pixel densities are counted in quarters of the handheld's own.
constexpr int kHandheldDensity = 4;
// The handheld's screen at its own density, in portrait, measured in this
// desktop's dialog font; and turned the way a screen of the given size is
// (wider than tall, or square, is landscape).
QSize HandheldScreen();
QSize HandheldScreenTurnedLike(QSize screen, QSize handheldPortrait);
// The density a screen of the given size has: the smaller of the two sides'
// factors over the handheld's screen turned the same way, rounded down to a
// quarter, never below the handheld's own.
int ScreenDensityFor(QSize screen, QSize handheldPortrait);
// The screen's density now; the handheld's unless the program says it draws
// for high-resolution screens (its HI_RES_AWARE resource).
int ScreenDensity();
bool IsHighResolutionAware(HMODULE module);

// The dialog units: a font's base units at the handheld's density, and the
// system's dialog font at a density (dialogs).
LONG DialogBaseUnitsAt(int density);
// Has a dialog follow the screen to a new density: its controls keep their
// places relative to it, its font and dialog units grow or shrink with it.
void FollowScreenDensity(HWND dialog, int density);
// Sends a dialog WM_SIZE when its client area's size changed since the last one.
void NotifyClientSize(HWND window);

// Has the window paint an area of its client surface; false when the window
// went away meanwhile. ShowClientArea draws the surface into the widget.
bool PaintClientArea(HWND window, const RECT& area);
void ShowClientArea(HWND window, const QRect& area);

// The controls: the kind a template's class names (known false when none),
// a control made from its item, a window's text shown in its widget.
WindowKind KindOfClass(const TemplateName& name, bool& known);
HWND CreateControl(HWND dialog, const DialogItemRecord& item, WindowKind kind);
void ShowText(HWND window);

// Offers the filter the key messages for the dialog and its controls while
// the returned object lives (window.h's MessageFilterProc).
using MessageFilterProc = bool (*)(MSG* message, void* context);
std::unique_ptr<QObject> FilterKeyMessages(HWND dialog, MessageFilterProc filter, void* context);

} // namespace platform
