// Little-endian numbers in resource data, read without alignment.
#pragma once

#include "platform/core/win32.h"

#include <cstring>

namespace platform {

inline WORD ReadWord(const BYTE* p)
{
    WORD value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline DWORD ReadDword(const BYTE* p)
{
    DWORD value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace platform
