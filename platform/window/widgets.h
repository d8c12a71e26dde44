// The Qt side of a window, for the start-up and for tests.
#pragma once

#include "platform/window/winuser.h"

class QWidget;

namespace platform {

QWidget* WidgetOf(HWND window);
HWND WindowOf(const QWidget* widget);

// From now on, a top-level window destroyed by something outside the program
// is sent WM_CLOSE, as if its close button had been pressed. Once the
// application exists; later calls do nothing.
void CloseWindowsDestroyedFromOutside();

} // namespace platform
