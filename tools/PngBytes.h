// The byte-level pieces every part of the PNG writer shares: big-endian
// numbers and writes that say why they failed.
#pragma once

#include "platform/core/win32.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

inline void PutU32(BYTE* out, std::uint32_t value)
{
    out[0] = static_cast<BYTE>(value >> 24);
    out[1] = static_cast<BYTE>(value >> 16);
    out[2] = static_cast<BYTE>(value >> 8);
    out[3] = static_cast<BYTE>(value);
}

// False, with error set, when the stream takes fewer than n bytes.
inline bool WriteBytes(FILE* file, const void* bytes, std::size_t n, std::string& error)
{
    if (n == 0 || std::fwrite(bytes, 1, n, file) == n)
        return true;
    error = std::string("write error: ") + std::strerror(errno);
    return false;
}
