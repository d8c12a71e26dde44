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
