// Saves a display bitmap as an 8-bit RGB PNG file through libpng, with the
// resolution in a pHYs chunk (unit: metre).
#pragma once

#include "tools/BitmapExport.h"

#include <cstdio>
#include <string>

// A PNG can hold no negative resolution; a bitmap that carries one is saved
// without a pHYs chunk (HasPngResolution tells the caller beforehand).
bool HasPngResolution(const ExportedBitmap& bitmap);
bool WritePng(FILE* file, const ExportedBitmap& bitmap, std::string& error);
