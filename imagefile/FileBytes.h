// The byte-level pieces the writers share: numbers in either byte order
// (PNG is big-endian, BMP little-endian, whatever the machine is) and
// writes that say why they failed.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace imagefile {

inline void PutU32(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

inline void PutLittleU16(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutLittleU32(std::uint8_t* out, std::uint32_t value)
{
    PutLittleU16(out, value & 0xFFFF);
    PutLittleU16(out + 2, value >> 16);
}

// False, with error set, when the stream takes fewer than n bytes.
inline bool WriteBytes(FILE* file, const void* bytes, std::size_t n, std::string& error)
{
    if (n == 0 || std::fwrite(bytes, 1, n, file) == n)
        return true;
    error = std::string("write error: ") + std::strerror(errno);
    return false;
}

} // namespace imagefile
