/*
 * Loads a PSD whole and hands its bytes to stb_image, whose implementation is compiled here with
 * only its PSD reader; the pixels it allocates go back through FreeStbPixels.
 */
#include "bench/StbDecode.h"

#include <cstdio>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PSD
#include <stb_image.h>

bool DecodeWithStb(const std::filesystem::path& path, unsigned char*& pixels, int& width, int& height, int& components)
{
    // Cleared first, so that a failed read leaves the caller a null pointer rather than a stale
    // one.
    pixels = nullptr;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::error_code error;
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path, error));
    // Left uninitialised, like any buffer a file is read into.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    const bool read = !error && std::fread(bytes.get(), 1, size, file) == size;
    std::fclose(file);
    if (!read)
        return false;
    pixels = stbi_load_from_memory(bytes.get(), static_cast<int>(size), &width, &height, &components, 0);
    return pixels != nullptr;
}

void FreeStbPixels(unsigned char* pixels)
{
    stbi_image_free(pixels);
}
