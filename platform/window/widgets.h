// The Qt side of a window, for the start-up and for tests.
#pragma once

#include "platform/window/winuser.h"

class QWidget;

namespace platform {

QWidget* WidgetOf(HWND window);
HWND WindowOf(const QWidget* widget);

} // namespace platform
