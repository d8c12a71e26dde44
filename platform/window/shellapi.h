// The shell's calls for files dropped on a window and the clipboard's for a
// picture. A window that accepts files gets WM_DROPFILES with an HDROP when
// local files are dropped on it; the handler reads the names and calls
// DragFinish. The drop is valid only while the message is handled.
#pragma once

#include "platform/core/gdi.h"
#include "platform/window/winuser.h"

struct HDROP__;
using HDROP = HDROP__*;

constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT CF_BITMAP = 2;

// Lets the window take dropped files, or stops it.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);
// iFile 0xFFFFFFFF: the number of files. Otherwise the length of file
// iFile's full path, without the terminator, copied into lpszFile when it
// is given (cch units at most, terminator included); 0 for no such file.
UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
void DragFinish(HDROP hDrop);

// The clipboard, for the window that opens it. SetClipboardData with
// CF_BITMAP puts a copy of the picture on the desktop's clipboard as an
// image; the bitmap stays the caller's (the desktop keeps its own copy, so
// no handle has to outlive the program). Null when it cannot.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
BOOL CloseClipboard();
