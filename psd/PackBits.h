// Run-length (PackBits) decoding of the image data section: a channel
// stream decoded channel after channel as the format defines it, and one
// row held whole, which decodes on its own when it ends where its count
// says.
#pragma once

#include "psd/SampleGeometry.h"
#include "psd/StreamReader.h"

#include <cstdint>

// The header byte that starts no run; writers may put it anywhere.
constexpr std::uint8_t kNoOpHeader = 128;

// The run a header byte h starts: 0..127 a literal of h + 1 bytes, 129..255
// 257 - h copies of the byte that follows, 128 no run at all (both counts
// 0). Every decoder of the format takes its runs' lengths from here.
struct PackBitsRun {
    std::int64_t nLiteral = 0;
    std::int64_t nRepeat = 0;
};
inline PackBitsRun RunFromHeader(std::uint8_t header)
{
    return PackBitsRun{header < 128 ? header + 1 : 0, header > 128 ? 257 - header : 0};
}

// Decodes nChannels channels of nChannelBytes bytes each into the scatter,
// or, without one, only walks their runs (a proof that the section is
// complete before memory is taken for it). A channel's count is tested only
// before each header byte, so a run that ends past a channel's end is
// stored in full and the next channel starts behind it. False when the
// stream ends before the last channel is complete.
bool DecodePackBits(CStreamReader& reader, std::int64_t nChannels, std::int64_t nChannelBytes, CSampleScatter* pOut);

// One packed row held whole in [p, pEnd), decoded into nWidth bytes at pOut
// (without pOut only walked). True when its runs give exactly nWidth bytes,
// no run reaching past them or past pEnd, and nothing but no-op headers
// follows them up to pEnd: such a row decodes on its own to what decoding
// its channel through gives, so rows like it can be decoded in any order.
// Any other row still fills pOut, as the editors read a layer's rows: runs
// cut off by pEnd keep what is there, runs past the width are cut to it,
// and a row that ends early is filled with zeros.
bool DecodePackBitsRow(const std::uint8_t* p, const std::uint8_t* pEnd, std::uint8_t* pOut, std::int64_t nWidth);
