// Reads a standard dialog template (DLGTEMPLATE and its DLGITEMTEMPLATE
// items) into plain records, never past the template's end. The window
// layer builds dialogs from these records.
#pragma once

#include "platform/window/templatecursor.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct DialogItemRecord {
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD nId = 0;
    TemplateName windowClass;
    TemplateName title;
};

struct DialogRecord {
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu;
    TemplateName windowClass;
    TemplateName title;
    bool bHasFont = false;
    WORD nPointSize = 0;
    std::u16string strFaceName;
    std::vector<DialogItemRecord> items;
};

// False when the bytes end before the template does, or the template is in
// the extended form (which the platform's dialogs here do not read).
bool ReadDialogTemplate(const BYTE* bytes, std::size_t size, DialogRecord& record);

} // namespace platform
