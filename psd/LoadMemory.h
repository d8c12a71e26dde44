// What a load holds at its peak, worked out before anything is allocated,
// so that a picture beyond the memory limit (psd/MemoryLimit.h) is refused
// while the earlier picture is still whole.
#pragma once

#include <cstdint>

// Bytes of the display bitmap the load will make: rows of 3 bytes a pixel,
// each padded to a multiple of 4 bytes; 0 for a size of 0 or below.
std::uint64_t DisplayBitmapBytes(std::int32_t nWidth, std::int32_t nHeight);

// The buffers a decoder holds besides its output: a stream buffer for each
// of nReaders readers, nPieceBytes of decoded bytes for each of nChannels
// channels, and the small records around them.
std::uint64_t DecoderWorkingBytes(std::int64_t nReaders, std::int64_t nChannels, std::int64_t nPieceBytes);

// True when a load whose peak is nPeakBytes may go ahead; otherwise notes
// for the calling thread that the limit refused it.
bool WithinMemoryLimit(std::uint64_t nPeakBytes);

// Starts the calling thread's record of a new load: not refused (yet).
void NoteLoadStarted();
