// The layout of a 24-bit BMP file, the one definition that every writer of
// one shares (the whole-picture writer, imagefile/BmpWriter.h, and a sink
// that writes a load's rows band by band): the 14-byte file header and the
// 40-byte info header, then the rows bottom-up, blue-green-red, each
// padded with zeros to a multiple of 4 bytes, just as a 3-byte bottom-up
// picture (pixels/Picture.h) keeps them in memory.
#pragma once

#include "pixels/RowSink.h"

#include <cstddef>
#include <cstdint>

namespace imagefile {

constexpr std::size_t kBmpHeadersSize = 54;

// Whether a picture of this size fits the format: a positive size whose
// file fits the headers' 32-bit sizes. False for anything else.
bool BmpHolds(std::int32_t nWidth, std::int32_t nHeight);

// Bytes one row takes in the file: its pixels and their padding.
std::uint64_t BmpRowBytes(std::int32_t nWidth);

// The headers of a picture of this size and resolution (no compression, no
// palette, the image size left 0 as the format allows for uncompressed
// rows); false, with nothing written, when BmpHolds refuses the size.
bool MakeBmpHeaders(const pixels::PictureSize& size, std::uint8_t (&headers)[kBmpHeadersSize]);

// Where in the file of a picture nHeight rows high the rows nFirstRow to
// nFirstRow + nRows - 1 (0 = the top row) begin: bottom-up, they lie as
// one piece, the last of them first, as a bottom-up band keeps them.
std::uint64_t BmpRowsOffset(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nFirstRow, std::int32_t nRows);

} // namespace imagefile
