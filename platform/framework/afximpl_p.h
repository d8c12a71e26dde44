// What the framework's files share. Private to the framework.
#pragma once

#include "platform/core/cstring.h"
#include "platform/window/winuser.h"

namespace afx {

// A path's last part without its last extension: "/a/viewer.bin" gives
// "viewer".
CString BaseNameOf(const std::u16string& path);

// The main window's handle, or null.
HWND MainWindowHandle();

// The procedure of every window with a framework object: the object is the
// window's user data, and it lets go of the window with its last message.
LRESULT FrameworkWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace afx
