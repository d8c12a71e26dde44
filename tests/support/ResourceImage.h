// Compiled resource images made by hand, as the resource compiler lays them
// out, for tests of damaged or unusual resources.
#pragma once

#include "platform/core/win32.h"

#include <vector>

// The 32-byte header of one resource with a numbered type and name: data
// size, header size, type, name, data version, memory flags and language
// (US English), characteristics. The data follows it.
inline std::vector<BYTE> ResourceHeader(DWORD nDataSize, WORD nType, WORD nName)
{
    std::vector<BYTE> header;
    auto append32 = [&header](DWORD value) {
        const auto* bytes = reinterpret_cast<const BYTE*>(&value);
        header.insert(header.end(), bytes, bytes + 4);
    };
    append32(nDataSize);
    append32(32);
    append32(0xFFFFu | (static_cast<DWORD>(nType) << 16));
    append32(0xFFFFu | (static_cast<DWORD>(nName) << 16));
    append32(0);
    append32(0x04091030);
    append32(0);
    append32(0);
    return header;
}
