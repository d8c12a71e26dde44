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

} // namespace afx
