// Fixtures shared by the converter's tests: a scratch folder, small PSD
// files and a hand-made display bitmap.
#pragma once

#include "platform/core/gdi.h"
#include "tests/conformance/PngFile.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/PictureFileChecks.h"
#include "tests/support/PsdBuilder.h"
#include "tools/RenderCommand.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

// A folder of its own for each test, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("quarnel-tools-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    const std::filesystem::path& Path() const { return m_path; }

    std::filesystem::path Write(const std::string& name, const Bytes& bytes) const
    {
        const std::filesystem::path path = m_path / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Names of everything in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

// A path in single quotes for sh (the test paths hold no quote). Built by
// appending: GCC 12 at -O3 warns, wrongly, about "'" + path + "'".
inline std::string ShellQuoted(const std::filesystem::path& path)
{
    std::string quoted(1, '\'');
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

inline Bytes ReadAllBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 3 x 2 raw 8-bit RGB picture at 72 pixels per inch: an odd width, so
// that BMP rows need padding, and six different colours.
inline Bytes SmallRgbPsd()
{
    PsdFile file;
    file.header = HeaderBytes(3, 2, 3, 8, 3);
    file.resources = ResolutionResource(72, 72);
    file.imageData = RawImageData({10, 20, 30, 40, 50, 60,         // red
                                   70, 80, 90, 100, 110, 120,      // green
                                   130, 140, 150, 160, 170, 180}); // blue
    return file.Build();
}

// A different picture: 2 x 1 grayscale, no resolution resource.
inline Bytes SmallGrayPsd()
{
    PsdFile file;
    file.header = HeaderBytes(1, 1, 2, 8, 1);
    file.imageData = RawImageData({0, 255});
    return file.Build();
}

// A picture of the given size and 8-bit RGB samples that differ from pixel
// to pixel, run-length compressed, at 72 pixels per inch.
inline Bytes RgbPsdOfSize(int width, int height, int seed)
{
    Bytes planes(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < planes.size(); ++i)
        planes[i] = static_cast<std::uint8_t>((i * 7 + i / static_cast<std::size_t>(width) * 3 + seed * 31) % 251);
    PsdFile file;
    file.header = HeaderBytes(3, static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(width), 8, 3);
    file.resources = ResolutionResource(72, 72);
    file.imageData = RleImageData(planes, 3, height, static_cast<std::size_t>(width));
    return file.Build();
}

// The small RGB file with another version or depth in its header.
inline Bytes SmallRgbPsdWithVersion(int version)
{
    return Patched(SmallRgbPsd(), 4, {0, static_cast<std::uint8_t>(version)});
}
// A 3 x 2 raw RGB picture of another depth, its samples all set.
inline Bytes RgbPsdOfDepth(int depth)
{
    const std::size_t rowBytes = (3 * static_cast<std::size_t>(depth) + 7) / 8;
    PsdFile file;
    file.header = HeaderBytes(3, 2, 3, depth, 3);
    file.imageData = RawImageData(Bytes(rowBytes * 2 * 3, 0x40));
    return file.Build();
}

struct CommandRun {
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// The converter's command in-process.
inline CommandRun RunCommand(const std::vector<std::string>& arguments, bool bProgress = false)
{
    std::ostringstream out;
    std::ostringstream err;
    CommandRun run;
    run.nExit = RunRenderCommand(arguments, out, err, bProgress);
    run.strOut = out.str();
    run.strErr = err.str();
    return run;
}

// A bitmap made through the graphics calls, as the document makes its own.
class HandMadeBitmap {
public:
    HandMadeBitmap(int width, int height, LONG xPelsPerMeter, LONG yPelsPerMeter)
        : m_hBitmap(platform::CreateRgbBitmap(width, height, xPelsPerMeter, yPelsPerMeter))
    {
    }
    ~HandMadeBitmap() { DeleteObject(m_hBitmap); }
    HandMadeBitmap(const HandMadeBitmap&) = delete;
    HandMadeBitmap& operator=(const HandMadeBitmap&) = delete;

    // A colour that differs in every channel for every pixel.
    static COLORREF ColorAt(int x, int y) { return RGB(10 + x * 20 + y, 100 + y * 30, 250 - x - y * 7); }

    void Paint()
    {
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(memory, m_hBitmap);
        for (int y = 0; y < m_hBitmap->header.biHeight; ++y)
            for (int x = 0; x < m_hBitmap->header.biWidth; ++x)
                SetPixel(memory, x, y, ColorAt(x, y));
        SelectObject(memory, previous);
        DeleteDC(memory);
    }

    HBITMAP Handle() const { return m_hBitmap; }

private:
    HBITMAP m_hBitmap = nullptr;
};

// The file checks of tests/support/PictureFileChecks.h on the bitmap's
// picture.
inline void ExpectBmpMatchesBitmap(const Bytes& bmp, HBITMAP hBitmap)
{
    ASSERT_NE(hBitmap, nullptr);
    ExpectBmpMatchesPicture(bmp, *hBitmap);
}
inline void ExpectPngMatchesBitmap(const std::filesystem::path& png, HBITMAP hBitmap)
{
    ASSERT_NE(hBitmap, nullptr);
    ExpectPngMatchesPicture(png, *hBitmap);
}

// The same checks of a plain picture, through a bitmap over its pixels.
inline void ExpectBmpMatchesBitmap(const Bytes& bmp, const pixels::Picture* picture)
{
    ASSERT_NE(picture, nullptr);
    HBITMAP bitmap = platform::BitmapOf(*picture);
    ExpectBmpMatchesBitmap(bmp, bitmap);
    DeleteObject(bitmap);
}
inline void ExpectBmpMatchesBitmap(const Bytes& bmp, const std::unique_ptr<pixels::Picture>& picture)
{
    ExpectBmpMatchesBitmap(bmp, picture.get());
}
inline void ExpectPngMatchesBitmap(const std::filesystem::path& png, const pixels::Picture* picture)
{
    ASSERT_NE(picture, nullptr);
    HBITMAP bitmap = platform::BitmapOf(*picture);
    ExpectPngMatchesBitmap(png, bitmap);
    DeleteObject(bitmap);
}
inline void ExpectPngMatchesBitmap(const std::filesystem::path& png, const std::unique_ptr<pixels::Picture>& picture)
{
    ExpectPngMatchesBitmap(png, picture.get());
}
