// Big-endian numbers as a PSD file stores them: the bytes taken unsigned,
// most significant first, the value kept in a field of the declared width.
// 16-bit fields are signed, so 32768 and above read back negative.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace BigEndian {

inline std::uint32_t Assemble(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

inline std::uint16_t ToUInt16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(Assemble(bytes, 2));
}
inline std::int16_t ToInt16(const std::uint8_t* bytes)
{
    return static_cast<std::int16_t>(Assemble(bytes, 2));
}
inline std::int32_t ToInt32(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(Assemble(bytes, 4));
}

// Reads a number of nWidth bytes (1 to 4) from the stream. A number that the
// stream cannot deliver in full reads as 0, so that a length cut off by the
// end of the file asks for nothing. nDelivered receives the bytes read.
inline std::uint32_t ReadNumber(FILE* stream, std::size_t nWidth, std::size_t& nDelivered)
{
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    nDelivered = std::fread(bytes, 1, nWidth, stream);
    return nDelivered == nWidth ? Assemble(bytes, nWidth) : 0;
}

// A section length: signed 32-bit, 0 when the file ends inside it.
inline std::int32_t ReadLength(FILE* stream)
{
    std::size_t nDelivered = 0;
    return static_cast<std::int32_t>(ReadNumber(stream, 4, nDelivered));
}

} // namespace BigEndian
