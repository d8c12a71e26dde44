// Saves a display bitmap as an 8-bit RGB PNG file: rows filtered, one zlib
// stream made by libdeflate and split into IDAT chunks, the resolution in a
// pHYs chunk (unit: metre). The rows are read straight from the bitmap.
#pragma once

#include "platform/gdi.h"

#include <cstdio>
#include <string>

// libdeflate's levels; a higher level gives a smaller file more slowly.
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
