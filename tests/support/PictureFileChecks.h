// Checks that a BMP or a PNG file holds a picture: the headers the writers
// give every file, its resolution and its pixels row by row, read straight
// from the picture's rows. For the writers' own tests and the converter's.
#pragma once

#include "pixels/Picture.h"
#include "tests/conformance/PngFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Reads a little-endian number out of a file's bytes.
inline std::uint32_t LittleU32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes.at(at)) | static_cast<std::uint32_t>(bytes.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(bytes.at(at + 2)) << 16 | static_cast<std::uint32_t>(bytes.at(at + 3)) << 24;
}
inline std::uint16_t LittleU16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

// A BMP file must carry a 24-bit uncompressed info header of the picture's
// size and resolution and then its pixels, rows bottom-up, blue-green-red,
// padded with zeros to 4 bytes.
inline void ExpectBmpMatchesPicture(const std::vector<std::uint8_t>& bmp, const pixels::Picture& picture)
{
    ASSERT_TRUE(picture.HasPixels());
    const auto width = static_cast<std::size_t>(picture.nWidth);
    const auto height = static_cast<std::size_t>(picture.nHeight);
    const std::size_t stride = (width * 3 + 3) / 4 * 4;
    ASSERT_EQ(bmp.size(), 54 + stride * height);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(LittleU32(bmp, 2), bmp.size()) << "bfSize";
    EXPECT_EQ(LittleU32(bmp, 6), 0u) << "reserved";
    EXPECT_EQ(LittleU32(bmp, 10), 54u) << "bfOffBits";
    EXPECT_EQ(LittleU32(bmp, 14), 40u) << "biSize";
    EXPECT_EQ(static_cast<std::int32_t>(LittleU32(bmp, 18)), picture.nWidth);
    EXPECT_EQ(static_cast<std::int32_t>(LittleU32(bmp, 22)), picture.nHeight) << "positive: bottom-up";
    EXPECT_EQ(LittleU16(bmp, 26), 1u) << "biPlanes";
    EXPECT_EQ(LittleU16(bmp, 28), 24u) << "biBitCount";
    EXPECT_EQ(LittleU32(bmp, 30), 0u) << "biCompression";
    EXPECT_EQ(LittleU32(bmp, 34), 0u) << "biSizeImage";
    EXPECT_EQ(static_cast<std::int32_t>(LittleU32(bmp, 38)), picture.nXPelsPerMeter);
    EXPECT_EQ(static_cast<std::int32_t>(LittleU32(bmp, 42)), picture.nYPelsPerMeter);
    EXPECT_EQ(LittleU32(bmp, 46), 0u) << "biClrUsed";
    EXPECT_EQ(LittleU32(bmp, 50), 0u) << "biClrImportant";
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t row = 54 + (height - 1 - y) * stride;
        const std::uint8_t* bgr = picture.Row(static_cast<std::int32_t>(y));
        for (std::size_t i = 0; i < width * 3; ++i)
            ASSERT_EQ(bmp[row + i], bgr[i]) << "pixel (" << i / 3 << ", " << y << ")";
        for (std::size_t pad = width * 3; pad < stride; ++pad)
            ASSERT_EQ(bmp[row + pad], 0) << "padding of row " << y;
    }
}

// A PNG file must hold the picture's pixels and, in metres, its resolution.
inline void ExpectPngMatchesPicture(const std::filesystem::path& png, const pixels::Picture& picture)
{
    PngPicture read;
    std::string error;
    ASSERT_TRUE(ReadPng(png, read, error)) << error;
    ASSERT_EQ(read.nWidth, static_cast<std::uint32_t>(picture.nWidth));
    ASSERT_EQ(read.nHeight, static_cast<std::uint32_t>(picture.nHeight));
    ASSERT_TRUE(read.bHasResolution) << "no pHYs chunk";
    EXPECT_EQ(read.nResolutionUnit, kPngUnitMetre);
    EXPECT_EQ(read.nXPixelsPerUnit, static_cast<std::uint32_t>(picture.nXPelsPerMeter));
    EXPECT_EQ(read.nYPixelsPerUnit, static_cast<std::uint32_t>(picture.nYPelsPerMeter));
    for (std::uint32_t y = 0; y < read.nHeight; ++y) {
        const std::uint8_t* bgr = picture.Row(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < read.nWidth; ++x) {
            const std::uint8_t* rgb = read.Pixel(x, y);
            ASSERT_TRUE(rgb[0] == bgr[x * 3 + 2] && rgb[1] == bgr[x * 3 + 1] && rgb[2] == bgr[x * 3])
                << "pixel (" << x << ", " << y << ")";
        }
    }
}
