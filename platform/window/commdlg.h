// The handheld platform's common file dialogs, on Qt's widget dialogs rather
// than the desktop's native ones, so that they behave the same everywhere and
// tests can drive them.
#pragma once

#include "platform/window/winuser.h"

// File dialog flags.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004; // the dialog has no read-only check box in any case
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAME {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr; // null or gone: the active window
    // Pairs of a description and its patterns (several separated by ';'),
    // each part ended by a zero, the list by an empty description.
    LPCWSTR lpstrFilter = nullptr;
    DWORD nFilterIndex = 0; // 1 is the first filter; 0 also chooses the first
    // In: the initial name (one with wildcards only filters); out: the
    // chosen file's full path.
    LPWSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    LPCWSTR lpstrInitialDir = nullptr; // null: the process's current folder
    LPCWSTR lpstrTitle = nullptr;      // null: the dialog's own title
    DWORD Flags = 0;
    LPCWSTR lpstrDefExt = nullptr; // given to a name typed without one
};

// TRUE when a file was chosen and its path fits lpstrFile; FALSE otherwise,
// and then nothing in the structure has changed.
BOOL GetOpenFileNameW(OPENFILENAME* ofn);
BOOL GetSaveFileNameW(OPENFILENAME* ofn);
