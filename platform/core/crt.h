// The C runtime's stream input by wide path. fread, fseek and feof are the C
// library's own; only the wide-path open needs the platform layer.
#pragma once

#include "platform/core/win32.h"

#include <cstdio>
#include <string>
#include <string_view>

// Opens the file named by a UTF-16 path, converting it to the file system's
// bytes first (see Utf16ToUtf8). Modes are those of fopen: r, w or a, then
// any of b, t, + and, after w, x.
//
// Only a regular file opens, and the open never waits: a folder gives null
// with errno EISDIR; a FIFO, a socket or a device gives null with errno
// ENXIO ("no such device or address", which the system itself reports for a
// socket). A path that cannot be converted (an unpaired surrogate other than
// a kept byte) and an unknown mode give null with errno EINVAL; otherwise
// errno is the system's reason.
FILE* _wfopen(LPCWSTR path, LPCWSTR mode);

namespace platform {

// Paths on Linux are bytes, usually but not always UTF-8. So that every path
// survives the trip through the wide string, the conversions keep each byte
// that is not part of valid UTF-8 as a lone low surrogate U+DC80..U+DCFF
// (U+DC00 plus the byte), and turn such a surrogate back into its byte.
// Bytes to UTF-16 and back always gives the same bytes.

// UTF-8 to UTF-16. Always converts; false when some bytes were not valid
// UTF-8 and are kept as lone surrogates.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);

// UTF-16 to UTF-8, kept bytes turned back. False, with out cleared, when the
// text holds a lone high surrogate, a lone low surrogate outside
// U+DC80..U+DCFF, or kept bytes that would read back as a character: the
// bytes could then not be turned back into this same text.
bool Utf16ToUtf8(std::u16string_view text, std::string& out);

// Why _wfopen refused a path, for people: the system's words for errno, in
// the locale's language, but for ENXIO, which the open gives for anything
// that is not a regular file, the words "not a regular file".
std::string OpenFailureReason(int nErrno);

} // namespace platform
