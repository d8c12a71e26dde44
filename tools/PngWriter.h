// Saves a display bitmap as an 8-bit RGB PNG file: rows filtered, one zlib
// stream compressed in chunks on the process's threads and written as the
// chunks finish, one IDAT chunk each, the resolution in a pHYs chunk (unit:
// metre). The rows are read straight from the bitmap; the file is the same
// whatever the number of threads.
#pragma once

#include "platform/core/gdi.h"

#include <cstdint>
#include <cstdio>
#include <string>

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

// A PNG can hold no negative resolution; a bitmap that carries one is saved
// without a pHYs chunk (HasPngResolution tells the caller beforehand).
bool HasPngResolution(const GdiBitmap& bitmap);
struct PngOptions {
    int nLevel = kDefaultPngLevel; // kMinPngLevel to kMaxPngLevel
    unsigned nThreads = 1;         // threads that filter and compress the rows
};

// False, with error set, when the file cannot be written or memory runs out.
bool WritePng(FILE* file, const GdiBitmap& bitmap, const PngOptions& options, std::string& error);

// The most WritePng holds for a picture of the given size beside the bitmap
// itself: what a caller counts against its memory before writing. Nearly
// all of it is one block taken before anything is written: the chunks in
// flight (their filtered rows and compressed bytes) and zlib's streams.
std::uint64_t PngWriterBytes(LONG width, LONG height, const PngOptions& options);
