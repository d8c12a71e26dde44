// What the dialog window hands the shell's drop calls: whether a drag may
// drop, and the drop itself. Private to the window layer.
#pragma once

#include "platform/window/winuser.h"

class QMimeData;

namespace platform {

// True when the window takes dropped files and the drag carries local ones.
bool AcceptsDrag(HWND window, const QMimeData* data);
// Sends the window WM_DROPFILES with the local files; false when it takes none.
bool DropFiles(HWND window, const QMimeData* data);

} // namespace platform
