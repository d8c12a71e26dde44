// Fixtures of the writers' tests: pictures made as plain memory, as any
// room hands them to the writers, and files written into the test
// process's private folder and read back.
#pragma once

#include "pixels/Picture.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A black 3-byte bottom-up picture of this size and resolution (null only
// when memory runs out).
inline std::unique_ptr<pixels::Picture> MakeTestPicture(std::int32_t width, std::int32_t height,
                                                        std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter)
{
    std::unique_ptr<pixels::Picture> picture = pixels::MakeRgbPicture(width, height, pixels::PictureStart::kBlack);
    if (picture) {
        picture->nXPelsPerMeter = xPelsPerMeter;
        picture->nYPelsPerMeter = yPelsPerMeter;
    }
    return picture;
}

// Every pixel a colour that differs in every channel from its neighbours'.
inline void PaintDistinctPixels(const pixels::Picture& picture)
{
    for (std::int32_t y = 0; y < picture.nHeight; ++y) {
        std::uint8_t* bgr = picture.Row(y);
        for (std::int32_t x = 0; x < picture.nWidth; ++x) {
            bgr[x * 3 + 0] = static_cast<std::uint8_t>(250 - x - y * 7);
            bgr[x * 3 + 1] = static_cast<std::uint8_t>(100 + y * 30);
            bgr[x * 3 + 2] = static_cast<std::uint8_t>(10 + x * 20 + y);
        }
    }
}

// A file of this name in the private folder.
inline std::filesystem::path ScratchPath(const std::string& name)
{
    return TempFileFolder() / name;
}

inline Bytes ReadAllBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opens path for writing and hands it to write; false when the file
// cannot be opened or closed, or write fails (error then says why).
inline bool WriteFileWith(const std::filesystem::path& path, const std::function<bool(FILE*, std::string&)>& write,
                          std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = write(file, error);
    return std::fclose(file) == 0 && ok;
}
