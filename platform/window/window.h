// The window layer's entry points beyond the platform's calls, for the
// framework and the start-up: building a dialog from its template, the
// modal and the application's loops, the handheld's screen. No Qt type
// appears here; the Qt side of a window is in widgets.h.
#pragma once

#include "platform/core/gdi.h"
#include "platform/window/winuser.h"

#include <cstddef>

namespace platform {

// Builds a dialog from its template: the dialog window with windowProc as
// its procedure (null: DefWindowProcW) and userData as its GWLP_USERDATA,
// both before any message goes out; then a WM_SIZE, the controls in template
// order, WM_INITDIALOG, and the window shown when the template says visible.
// Null when the template is damaged or names a class there is none of.
HWND CreateDialogFromTemplate(HMODULE module, const BYTE* bytes, std::size_t size, HWND parent, WNDPROC windowProc,
                              LPARAM userData);

// Runs the modal loop until EndDialog; returns the dialog's result.
int RunModalLoop(HWND dialog);

// The application's message loop; returns its exit code.
int RunMessageLoop();

// The close button of the caption bar sends IDOK (the handheld's caption OK)
// instead of IDCANCEL.
void SetCaptionOkButton(HWND dialog, bool captionOk);

// The handheld's screen (GetSystemMetrics(SM_CXSCREEN) and SM_CYSCREEN):
// before the program's first top-level dialog fills it, the handheld's
// portrait size (240 x 320 in the handheld's own dialog font, scaled to this
// desktop's); from then on, that dialog's client area. This makes a
// top-level dialog that fills the screen the screen itself, when no other
// window is: resizing it then resizes or turns the screen.
void BecomeScreen(HWND dialog);

// The client area's drawing surface, as the last paint left it; null before
// the first paint.
const GdiBitmap* ClientSurface(HWND window);

} // namespace platform
