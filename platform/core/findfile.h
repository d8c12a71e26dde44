// Listing a folder by a wildcard, as the device lists it: FindFirstFileW,
// FindNextFileW, FindClose. Names come back as the wide strings _wfopen
// takes (bytes that are not UTF-8 kept, see crt.h).
#pragma once

#include "platform/core/win32.h"

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr int MAX_PATH = 260;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes = 0;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    WCHAR cFileName[MAX_PATH] = {};
};

// Lists the folder of lpFileName whose last part, a name with * and ?
// (letters matched without regard to case, as on the device), picks the
// entries; "." and ".." are left out, and so is a name too long for
// cFileName. INVALID_HANDLE_VALUE when nothing matches or the folder cannot
// be read. The entries come in the folder's own order.
HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* lpFindFileData);
// The next match; FALSE when there is none.
BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
