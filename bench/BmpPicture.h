// Reads a BMP file as the program's BMP writer writes it (24-bit,
// uncompressed, bottom-up) into a plain picture, so that the picture-file
// benchmarks start from a converter's own output and need no reader of
// PSD files.
#pragma once

#include "pixels/Picture.h"

#include <filesystem>
#include <memory>
#include <string>

// Null, with error set, when the file cannot be read or is not such a file.
std::unique_ptr<pixels::Picture> ReadBmpPicture(const std::filesystem::path& path, std::string& error);
