// The window layer's calls beyond the device's own, for the framework and the
// start-up; no Qt type appears here (the Qt side is in widgets.h).
#pragma once

#include "platform/core/gdi.h"
#include "platform/window/winuser.h"

#include <cstddef>
#include <memory>

namespace platform {

// Builds a dialog from its template: the window with windowProc (null: the
// system's) and userData, then WM_SIZE, the controls, WM_INITDIALOG and the
// window shown when the template says visible. Null when the template is
// damaged or names a class there is none of.
HWND CreateDialogFromTemplate(HMODULE module, const BYTE* bytes, std::size_t size, HWND parent, WNDPROC windowProc,
                              LPARAM userData);

// Sees a key message for a dialog or one of its controls before the window
// gets it: key-down (WM_KEYDOWN, WM_SYSKEYDOWN with Alt), then the character
// typed (WM_CHAR, WM_SYSCHAR). True when it was handled, which ends the key
// there.
using MessageFilterProc = bool (*)(MSG* message, void* context);

// Runs the modal loop until EndDialog; returns the dialog's result. The
// filter, when given, sees the dialog's key messages first, as a framework's
// pre-translation does.
int RunModalLoop(HWND dialog, MessageFilterProc filter = nullptr, void* context = nullptr);

// The application's message loop; returns its exit code.
int RunMessageLoop();

// The close button of the caption bar sends IDOK (the handheld's caption OK)
// instead of IDCANCEL.
void SetCaptionOkButton(HWND dialog, bool captionOk);

// Makes a top-level dialog that fills the handheld's screen the screen
// itself (what SM_CXSCREEN and SM_CYSCREEN give), when no other window is:
// resizing it then resizes or turns the screen, and a larger size is a
// denser screen for a program marked high-resolution aware.
void BecomeScreen(HWND dialog);

// The client area's drawing surface, as the last paint left it; null before
// the first paint.
const GdiBitmap* ClientSurface(HWND window);

// The window system for a program that drives windows without the
// platform's entry point (a benchmark of painting): it runs while the object
// lives, on the platform QT_QPA_PLATFORM names. Make one before any window.
class CWindowSystem {
public:
    CWindowSystem(int& argc, char** argv);
    ~CWindowSystem();
    CWindowSystem(const CWindowSystem&) = delete;
    CWindowSystem& operator=(const CWindowSystem&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace platform
