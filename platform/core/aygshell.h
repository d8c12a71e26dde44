// The handheld shell library's calls the program makes.
#pragma once

#include "platform/core/win32.h"

// Registers the shell's extra controls. The desktop has Qt's widgets for
// everything the program shows, so there is nothing to register.
inline BOOL SHInitExtraControls()
{
    return TRUE;
}
