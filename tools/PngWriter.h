// Saves a display bitmap as an 8-bit RGB PNG file: rows filtered, one zlib
// stream made by libdeflate and split into IDAT chunks, the resolution in a
// pHYs chunk (unit: metre). The rows are read straight from the bitmap.
#pragma once

#include "platform/core/gdi.h"

#include <cstdint>
#include <cstdio>
#include <string>

// libdeflate's levels; a higher level gives a smaller file more slowly, up
// to a point. The default is the fastest level whose files are no larger
// than ImageMagick's by default: on a 4000 x 3000 smooth picture level 3
// takes 0.55 s for 10.72 MB (ImageMagick 10.91 MB), levels 1 and 2 give
// 11.90 and 11.61 MB, level 4 is slower and larger, and levels 6 to 9
// search so long on such rows (3 to 15 s) that they gain little.
constexpr int kMinPngLevel = 1;
constexpr int kMaxPngLevel = 12;
constexpr int kDefaultPngLevel = 3;

// A PNG can hold no negative resolution; a bitmap that carries one is saved
// without a pHYs chunk (HasPngResolution tells the caller beforehand).
bool HasPngResolution(const GdiBitmap& bitmap);
struct PngOptions {
    int nLevel = kDefaultPngLevel; // kMinPngLevel to kMaxPngLevel
    unsigned nThreads = 1;         // threads that filter the rows
};

// False, with error set, when the file cannot be written or memory runs out.
bool WritePng(FILE* file, const GdiBitmap& bitmap, const PngOptions& options, std::string& error);

// The most WritePng holds for a picture of the given size beside the bitmap
// itself: what a caller counts against its memory before writing.
std::uint64_t PngWriterBytes(LONG width, LONG height, const PngOptions& options);
