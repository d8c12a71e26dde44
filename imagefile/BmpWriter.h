// Saves a picture as a 24-bit BMP file (imagefile/BmpFormat.h): the
// headers, with the picture's resolution, and then its pixel store as it
// stands, since a 3-byte bottom-up picture keeps its rows as the file does.
#pragma once

#include "pixels/Picture.h"

#include <cstdio>
#include <string>

namespace imagefile {

// False, with error set, when the picture has no pixels, is not 3-byte
// padded rows bottom-up, is too large for the format's 32-bit sizes, or
// the file cannot be written.
bool WriteBmp(FILE* file, const pixels::Picture& picture, std::string& error);

} // namespace imagefile
