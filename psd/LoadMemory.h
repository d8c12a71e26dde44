// What a load holds at its peak, worked out before anything is allocated,
// so that a picture beyond the memory limit (psd/MemoryLimit.h) is refused
// while the earlier picture is still whole.
#pragma once

#include <cstdint>

class CPsdDocument;
namespace pixels {
class CRowSink;
}

// Bytes of the display bitmap the load will make: rows of 3 bytes a pixel,
// each padded to a multiple of 4 bytes; 0 for a size of 0 or below.
std::uint64_t DisplayBitmapBytes(std::int32_t nWidth, std::int32_t nHeight);

// The buffers a decoder holds besides its output: a stream buffer for each
// of nReaders readers, nPieceBytes of decoded bytes for each of nChannels
// channels, and the small records around them.
std::uint64_t DecoderWorkingBytes(std::int64_t nReaders, std::int64_t nChannels, std::int64_t nPieceBytes);

// What the picture a load makes takes: what the caller's sink holds for it
// when the sink takes it (TakingSink), otherwise the display bitmap.
std::uint64_t PictureBytes(const CPsdDocument& document);

// What the document's picture takes once loaded: PictureBytes and what the
// load options say the caller will hold beside it.
std::uint64_t PictureShareBytes(const CPsdDocument& document);

// The caller's row sink when it takes the document's picture (by the size
// in its header); null when there is none or it declines.
pixels::CRowSink* TakingSink(const CPsdDocument& document);

// True when a load whose own peak is nPeakBytes may go ahead under the
// document's load options: it claims that, or (bMakesBitmap: the load will
// make a display bitmap) the picture's share after the load when larger, from the options' budget, or checks it
// against their limit. Otherwise records the need and the limit in the
// document's load failure. A later call replaces the earlier claim.
bool WithinMemoryLimit(CPsdDocument& document, std::uint64_t nPeakBytes, bool bMakesBitmap);
