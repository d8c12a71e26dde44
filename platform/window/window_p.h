// The window object behind an HWND, a Qt widget and what the platform keeps
// about it, and what the window layer's files share. Private to the window
// layer.
#pragma once

#include "platform/window/winuser.h"

#include <QFont>
#include <QObject>
#include <QRectF>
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

// A screen's pixel density: screen pixels a pixel of the handheld's, across
// and down. The two differ when the window's shape is not the handheld's.
struct Density {
    double fX = 1.0;
    double fY = 1.0;
    // The one factor for what has no direction (the dialog font, icons): the
    // smaller, so that text fits both ways.
    double Uniform() const { return fX < fY ? fX : fY; }
    bool operator==(const Density& other) const { return fX == other.fX && fY == other.fY; }
};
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
    // dialog shows and measures them at its density.
    QFont templateFont;
    int nBaseUnitX = 4;
    int nBaseUnitY = 8;
    platform::Density density;
    bool bCaptionOk = false;   // the close button sends IDOK instead of IDCANCEL
    bool bAcceptFiles = false; // DragAcceptFiles
    bool bEnded = false;
    int nResult = 0;
    QEventLoop* pModalLoop = nullptr;
    QSize lastNotifiedSize{-1, -1};

    // Controls: the place the program gave, at the handheld's density, so
    // that following the screen from density to density rounds only once.
    QRectF handheldPlace;
    bool bHasHandheldPlace = false;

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

// The handheld's screen at its own density, in portrait, measured in this
// desktop's dialog font; and turned the way a screen of the given size is
// (wider than tall, or square, is landscape).
QSize HandheldScreen();
QSize HandheldScreenTurnedLike(QSize screen, QSize handheldPortrait);
// The density a screen of the given size has, continuous, never below the
// handheld's own: in portrait the handheld's screen stretched to the
// window; in landscape the dialog's height, a dialog unit across kept to at
// most kWidestUnit times a unit down (docs/design.md says why).
Density ScreenDensityFor(QSize screen, QSize handheldPortrait);
// Dialog units down that a landscape screen is high, and the widest a unit
// across may be, in units down.
constexpr double kLandscapeUnitsHigh = 150.0;
constexpr double kWidestUnit = 1.1;
// The screen's density now; the handheld's unless the program says it draws
// for high-resolution screens (its HI_RES_AWARE resource).
Density ScreenDensity();
bool IsHighResolutionAware(HMODULE module);

// The dialog units: a font's base units at the handheld's density, and the
// system's dialog font at a density (dialogs).
LONG DialogBaseUnitsAt(Density density);
// Has a dialog follow the screen to a new density: its controls keep their
// places relative to it, its font and dialog units grow or shrink with it.
void FollowScreenDensity(HWND dialog, Density density);
// A length of the handheld's pixels at a density factor, rounded half away
// from zero.
int AtDensity(double length, double factor);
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
