// The peer decoder: stb_image reading the same PSD file from the same bytes.
#pragma once

#include <filesystem>

// Reads the whole file into memory and decodes it with stb_image into its
// native layout (four 8-bit components a pixel for PSD). pixels is the
// decoded picture; the caller releases it with FreeStbPixels. False when
// the file cannot be read or stb_image refuses it.
bool DecodeWithStb(const std::filesystem::path& path, unsigned char*& pixels, int& width, int& height, int& components);
void FreeStbPixels(unsigned char* pixels);
