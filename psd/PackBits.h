// Run-length (PackBits) decoding of the image data section's channels.
#pragma once

#include <cstdint>

#include "psd/SampleLayout.h"
#include "psd/StreamReader.h"

// Decodes nChannels channels of nChannelBytes bytes each into the scatter.
// A channel's count is tested only before each header byte, so a run that
// ends past a channel's end is stored in full and the next channel starts
// behind it. False when the stream ends before the last channel is complete.
bool DecodePackBits(CStreamReader& reader, std::int64_t nChannels, std::int64_t nChannelBytes, CSampleScatter& out);

// Where the decoding of one channel stands between calls of
// DecodePackBitsPart: the part of a run that did not fit the last piece.
struct PackBitsProgress {
    std::int64_t nLiteralLeft = 0; // literal bytes still to read and store
    std::int64_t nRepeatLeft = 0;  // copies of nRepeatValue still to store
    BYTE nRepeatValue = 0;
};

// Reads the next run's header, and for a repeat its value byte, into run:
// a header h of 0..127 is a literal of h + 1 bytes (left in the stream), 129..255 is
// 257 - h copies of the value, 128 is no run at all (both counts 0). False
// when the stream ends first. Every decoder of the section reads its runs
// through this.
bool ReadPackBitsRun(CStreamReader& reader, PackBitsProgress& run);

// Decodes the next nCount bytes of one channel into pOut, reading headers
// only while fewer than nCount bytes are decoded, as DecodePackBits does at
// a channel's end; what a run holds beyond nCount is kept in progress for
// the next call. False when the stream ends first.
bool DecodePackBitsPart(CStreamReader& reader, PackBitsProgress& progress, BYTE* pOut, std::int64_t nCount);
