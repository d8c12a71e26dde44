// Lays the controls of an existing dialog out again after a dialog template
// of the module's resources: every control the template lists is moved and
// sized to the template's rectangle and refreshed from the template (text,
// icon, bitmap, list selection). The dialog is not created anew.
#pragma once

#include "platform/window/winuser.h"

// True when the template was found, every item's control was found and
// moved, the moves were applied, and fewer than two items carried the id
// 0xFFFF. A template that cannot be found, or whose header is damaged,
// changes nothing; a damaged item ends the walk with false. No byte past the
// end of the resource is read.
bool ApplyDialogLayout(HINSTANCE hInstance, HWND hDlg, LPCWSTR lpszTemplate);

// Refreshes the control of one item from it. pClassAndTitle points at the
// item's window class field, pEnd at the end of the template.
void RefreshControl(HINSTANCE hInstance, HWND hDlg, const DLGITEMTEMPLATE* pItem, const BYTE* pClassAndTitle,
                    const BYTE* pEnd);
