// Reads a PNG file for comparison with a display bitmap. Only 8-bit RGB
// without interlacing is accepted, so that a reference picture in any other
// form is reported instead of being silently converted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

constexpr int kPngUnitMetre = 1; // the pHYs unit code for metres

struct PngPicture {
    std::uint32_t nWidth = 0;
    std::uint32_t nHeight = 0;
    bool bHasResolution = false; // a pHYs chunk is present
    std::uint32_t nXPixelsPerUnit = 0;
    std::uint32_t nYPixelsPerUnit = 0;
    int nResolutionUnit = -1;
    std::vector<std::uint8_t> rgb; // rows from the top, 3 bytes a pixel

    const std::uint8_t* Pixel(std::uint32_t x, std::uint32_t y) const
    {
        return rgb.data() + (static_cast<std::size_t>(y) * nWidth + x) * 3;
    }
};

bool ReadPng(const std::filesystem::path& path, PngPicture& picture, std::string& error);
