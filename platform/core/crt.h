// The C runtime's stream input by wide path. fread, fseek and feof are the C
// library's own; only the wide-path open needs the platform layer.
#pragma once

#include <cstdio>
#include <string>

#include "platform/core/win32.h"

// Opens the file named by a UTF-16 path, converting it to the file system's
// UTF-8 first. A path that is not valid UTF-16 (an unpaired surrogate) opens
// nothing: the result is null and errno is EINVAL.
FILE* _wfopen(LPCWSTR path, LPCWSTR mode);

namespace platform {

// UTF-16 to UTF-8; false when the text holds an unpaired surrogate.
bool Utf16ToUtf8(std::u16string_view text, std::string& out);

// UTF-8 to UTF-16; false when the bytes are not valid UTF-8.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);

} // namespace platform
