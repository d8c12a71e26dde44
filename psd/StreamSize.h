// How much of a file a stream has still to give, so that a section's length
// can be checked against the file before memory is taken for it.
#pragma once

#include <cstdint>
#include <cstdio>

// Bytes between the stream's position and its end, or -1 when the stream
// cannot tell (it cannot seek). The position is left where it was.
inline std::int64_t BytesLeftInStream(FILE* stream)
{
    const off_t here = ftello(stream);
    if (here < 0 || fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(stream);
    if (fseeko(stream, here, SEEK_SET) != 0 || end < here)
        return -1;
    return end - here;
}
