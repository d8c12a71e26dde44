// Decoding of one layer channel's image data: raw, run-length, ZIP and ZIP
// with prediction, 8 or 16 bits a sample. A plane comes out rows from the
// top, each sample as the file stores it once decompressed (16 bits most
// significant byte first), as the compositor takes them.
#pragma once

#include "platform/core/win32.h"
#include "psd/LayerSectionReader.h"

#include <cstdint>
#include <cstdio>

enum class ChannelDecode {
    kOk,
    kMalformed,   // an unknown compression, or data that does not decode to the plane
    kTruncated,   // the channel's data is shorter than its plane needs
    kUnsupported, // a depth other than 8 or 16 bits
};

// Decodes size bytes of data stored with the compression into pOut, which
// holds width x height samples of depth (8 or 16) bits.
ChannelDecode DecodeStoredChannel(std::int16_t compression, const BYTE* pData, std::size_t size, std::int64_t width,
                                  std::int64_t height, std::int16_t depth, bool bLargeDocument, BYTE* pOut);

// Decodes the channel's data, read from the stream at its offset, into
// pDest, which holds nWidth x nHeight samples of nDepth bits (an empty
// plane takes no data). Holds the stored bytes meanwhile: nLength of the
// channel. The stream's position afterwards is unspecified.
ChannelDecode DecodeLayerChannel(FILE* stream, const ChannelData& channel, std::int64_t nWidth, std::int64_t nHeight,
                                 std::int16_t nDepth, bool bLargeDocument, BYTE* pDest);
