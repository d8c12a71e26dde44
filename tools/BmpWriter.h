// Saves a display bitmap as a 24-bit BMP file: the 14-byte file header, the
// bitmap's own 40-byte info header (resolution included) and the rows
// bottom-up, blue-green-red, each padded to a multiple of 4 bytes.
#pragma once

#include "tools/BitmapExport.h"

#include <cstdio>
#include <string>

bool WriteBmp(FILE* file, const ExportedBitmap& bitmap, std::string& error);
