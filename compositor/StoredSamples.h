// The samples of the records' planes (LayerChannel::samples, a pattern's
// planes) as the drawing reads them: values 0..1. A sample is one byte at
// 8 bits and two, most significant first, at 16 bits.
#pragma once

#include <cstdint>

inline float NarrowSampleValue(const std::uint8_t* p)
{
    return static_cast<float>(p[0]) * (1.0f / 255.0f);
}

inline float WideSampleValue(const std::uint8_t* p)
{
    return static_cast<float>((p[0] << 8) | p[1]) * (1.0f / 65535.0f);
}
