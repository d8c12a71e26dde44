// Decoding of one layer channel's image data: raw, run-length, ZIP and ZIP
// with prediction, 8 or 16 bits a sample. A plane comes out rows from the
// top, each sample as the file stores it once decompressed (16 bits most
// significant byte first), as the compositor takes them.
#pragma once

#include "psd/LayerSectionReader.h"

#include <cstdint>
#include <cstdio>

enum class ChannelDecode {
    kOk,
    kMalformed,   // an unknown compression, or data that does not decode to the plane
    kTruncated,   // the channel's data is shorter than its plane needs
    kUnsupported, // a depth other than 8 or 16 bits
};

// The plane a channel decodes to: nWidth x nHeight samples of nDepth (8 or
// 16) bits; a large document's run-length rows count their bytes in 32
// bits.
struct PlaneShape {
    std::int64_t nWidth = 0;
    std::int64_t nHeight = 0;
    std::int16_t nDepth = 0;
    bool bLargeDocument = false;
};

// Decodes size bytes of data stored with the compression into pOut, which
// holds the plane's samples.
ChannelDecode DecodeStoredChannel(std::int16_t compression, const std::uint8_t* pData, std::size_t size,
                                  const PlaneShape& shape, std::uint8_t* pOut);

// Decodes the channel's data, read from the stream at its offset, into
// pDest, which holds the plane's samples (an empty plane takes no data).
// Holds the stored bytes meanwhile: nLength of the channel. The stream's
// position afterwards is unspecified.
ChannelDecode DecodeLayerChannel(FILE* stream, const ChannelData& channel, const PlaneShape& shape,
                                 std::uint8_t* pDest);
