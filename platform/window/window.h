// The window layer's entry points beyond the platform's calls: building a
// dialog from its template for the framework, the modal loop, the screen,
// and the Qt side of a window for tests and the start-up.
#pragma once

#include "platform/core/gdi.h"
#include "platform/window/winuser.h"

#include <QSize>

class CWnd;
class QWidget;

namespace platform {

// Builds a dialog from its template: the dialog window (attached to owner
// before any message goes out), a WM_SIZE, the controls in template order,
// WM_INITDIALOG, then the window shown when the template says visible.
// Null when the template is damaged or names a class there is none of.
HWND CreateDialogFromTemplate(HMODULE module, const BYTE* bytes, std::size_t size, HWND parent, CWnd* owner);

// Runs the modal loop until EndDialog; returns the dialog's result.
int RunModalLoop(HWND dialog);

// The close button of the caption bar sends IDOK (the handheld's caption OK)
// instead of IDCANCEL.
void SetCaptionOkButton(HWND dialog, bool captionOk);

// The handheld's screen: before the program's first top-level dialog fills
// it, the handheld's portrait size (240 x 320 in the handheld's own dialog
// font, scaled to this desktop's); from then on, that dialog's client area.
QSize ScreenSize();
// Makes a top-level dialog that fills the screen the screen itself, when no
// other window is: resizing it then resizes or turns the screen.
void BecomeScreen(HWND dialog);

QWidget* WidgetOf(HWND window);
HWND WindowOf(const QWidget* widget);

// The client area's drawing surface, as the last paint left it; null before
// the first paint.
const GdiBitmap* ClientSurface(HWND window);

// The window's own message handling, for windows without a framework object
// and for the framework's defaults.
LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace platform
