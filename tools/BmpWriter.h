// Saves a display bitmap as a 24-bit BMP file: the 14-byte file header, the
// bitmap's own 40-byte info header (resolution included) and then its pixel
// store as it stands, since the bitmap keeps its rows as a BMP file does
// (blue-green-red, padded to a multiple of 4 bytes, in the row order its
// header's height gives).
#pragma once

#include "platform/core/gdi.h"

#include <cstdio>
#include <string>

constexpr std::size_t kBmpHeadersSize = 54;

// The file header and the info header of a picture described by info whose
// pixel store takes pixelBytes; false when that is too large for the
// format's 32-bit sizes.
bool MakeBmpHeaders(const BITMAPINFOHEADER& info, std::size_t pixelBytes, BYTE (&headers)[kBmpHeadersSize]);

// False, with error set, when the bitmap has no pixels, is too large for
// the format's 32-bit sizes or the file cannot be written.
bool WriteBmp(FILE* file, const GdiBitmap& bitmap, std::string& error);
