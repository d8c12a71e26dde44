// Saves a 3-byte picture as an 8-bit RGB PNG file: rows filtered, one zlib
// stream compressed in chunks on the process's threads and written as the
// chunks finish, one IDAT chunk each, the resolution in a pHYs chunk (unit:
// metre). The rows are read straight from the picture; the file is the
// same whatever the number of threads.
#pragma once

#include "pixels/Picture.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace imagefile {

// The writer's levels; a higher level gives a smaller file more slowly, up
// to a point. Level 1 looks only for runs of a byte, which suits
// photographs best; from 2 on, each chunk also tries zlib's full search:
// up to level 6 unless samples of the chunk show runs winning clearly, from
// 7 on always and searching longer, the smaller of the two kept; level 12
// tries every search on every chunk. On photographs the default is no
// larger than one deflate of the whole picture, and on drawings far
// smaller than runs alone.
constexpr int kMinPngLevel = 1;
constexpr int kMaxPngLevel = 12;
constexpr int kDefaultPngLevel = 3;

// A PNG can hold no negative resolution; a picture that carries one is
// saved without a pHYs chunk (HasPngResolution tells the caller
// beforehand, false for such a picture).
bool HasPngResolution(const pixels::Picture& picture);
struct PngOptions {
    int nLevel = kDefaultPngLevel; // kMinPngLevel to kMaxPngLevel
    unsigned nThreads = 1;         // threads that filter and compress the rows
};

// False, with error set, when the picture has no pixels or not 3 bytes a
// pixel, the level is out of range, the file cannot be written or memory
// runs out. Either row order is read.
bool WritePng(FILE* file, const pixels::Picture& picture, const PngOptions& options, std::string& error);

// The most WritePng holds for a picture of the given size beside the
// picture itself: what a caller counts against its memory before writing.
// Nearly all of it is one block taken before anything is written: the
// chunks in flight (their filtered rows and compressed bytes) and zlib's
// streams. 0 for a size of 0 or below.
std::uint64_t PngWriterBytes(std::int32_t width, std::int32_t height, const PngOptions& options);

} // namespace imagefile
