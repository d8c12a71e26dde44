// What the writer fuzzers share: reading the input, a folder of the
// process's own to write into, the file size limit that makes writes fail
// as on a full disk, and the checks that a BMP or PNG file holds the
// picture it was written from.
//
// The limit holds for every file of the process while it is on, so a
// sanitizer report raised inside that call may be cut short in a log file;
// the run still fails, and replaying the input shows the report whole.
#pragma once

#include "pixels/Picture.h"
#include "tests/conformance/PngFile.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "quarnel writer fuzz: %s\n", what);
    __builtin_trap();
}

inline void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

// Reads the input front to back; past its end every value is zero.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint32_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::uint32_t U16() { return Byte() | Byte() << 8; }
    std::uint32_t U32() { return U16() | U16() << 16; }
    const std::uint8_t* Rest() const { return m_data + m_at; }
    std::size_t RestSize() const { return m_size - m_at; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Failure points below 128 KiB: past any file of the fuzzers' pictures.
constexpr std::uint32_t kFailurePointBits = 17;

// A failure point spread evenly over the orders of magnitude, so that the
// headers and the first chunks fail as often as the pixels do.
inline rlim_t FailurePointOf(InputReader& input)
{
    const std::uint32_t bits = input.Byte() % (kFailurePointBits + 1);
    return (input.U16() | input.Byte() << 16) & ((1u << bits) - 1);
}

// The picture's pixels from the bytes, repeated; left as they are without any.
inline void FillPixels(const pixels::Picture& picture, const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return;
    std::size_t at = 0;
    for (std::int32_t y = 0; y < picture.nHeight; ++y) {
        std::uint8_t* row = picture.Row(y);
        for (std::size_t i = 0; i < static_cast<std::size_t>(picture.nWidth) * 3; ++i) {
            row[i] = bytes[at];
            at = at + 1 == size ? 0 : at + 1;
        }
    }
}

// The folder this process writes into, made at the first call and removed
// when the process ends. Past the file size limit a write then fails with
// EFBIG instead of ending the process.
inline const std::filesystem::path& FuzzFolder()
{
    static const std::filesystem::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quarnel-writer-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("quarnel writer fuzz: cannot make a temporary folder");
            std::abort();
        }
        std::signal(SIGXFSZ, SIG_IGN);
        return std::filesystem::path(pattern);
    }();
    static const bool removed = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzFolder(), ignored);
        });
        return true;
    }();
    (void)removed;
    return folder;
}

inline void EmptyFolder()
{
    for (const auto& entry : std::filesystem::directory_iterator(FuzzFolder()))
        std::filesystem::remove_all(entry.path());
}

inline std::vector<std::string> FolderNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FuzzFolder()))
        names.push_back(entry.path().filename().string());
    return names;
}

inline Bytes ReadAll(const std::filesystem::path& path)
{
    Bytes bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

inline void WriteAll(const std::filesystem::path& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(),
          "cannot write the old file");
    Check(std::fclose(file) == 0, "cannot close the old file");
}

// write() with the process's file size limit at limit bytes.
inline bool WithFileSizeLimit(rlim_t limit, const std::function<bool()>& write)
{
    struct rlimit previous {};
    Check(::getrlimit(RLIMIT_FSIZE, &previous) == 0, "cannot read the file size limit");
    struct rlimit limited = previous;
    limited.rlim_cur = std::min(limit, previous.rlim_max);
    Check(::setrlimit(RLIMIT_FSIZE, &limited) == 0, "cannot set the file size limit");
    const bool ok = write();
    Check(::setrlimit(RLIMIT_FSIZE, &previous) == 0, "cannot restore the file size limit");
    return ok;
}

inline std::uint32_t U16At(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

inline std::uint32_t U32At(const Bytes& bytes, std::size_t at)
{
    return U16At(bytes, at) | U16At(bytes, at + 2) << 16;
}

// The BMP file: its headers field by field, then the picture's store byte
// for byte (rows bottom-up with their padding, as the picture keeps them).
inline void CheckBmp(const Bytes& file, const pixels::Picture& picture, std::int32_t xResolution,
                     std::int32_t yResolution)
{
    const std::size_t store = picture.nStride * static_cast<std::size_t>(picture.nHeight);
    Check(file.size() == 54 + store, "the BMP file has the wrong size");
    Check(file[0] == 'B' && file[1] == 'M', "the BMP signature is wrong");
    Check(U32At(file, 2) == file.size(), "the BMP file size field is wrong");
    Check(U32At(file, 6) == 0, "the BMP reserved fields are not zero");
    Check(U32At(file, 10) == 54, "the BMP pixel offset is wrong");
    Check(U32At(file, 14) == 40, "the BMP info header size is wrong");
    Check(static_cast<std::int32_t>(U32At(file, 18)) == picture.nWidth, "the BMP width is wrong");
    Check(static_cast<std::int32_t>(U32At(file, 22)) == picture.nHeight, "the BMP height is not the bottom-up height");
    Check(U16At(file, 26) == 1 && U16At(file, 28) == 24, "the BMP planes or bit count are wrong");
    Check(U32At(file, 30) == 0, "the BMP compression is not none");
    Check(U32At(file, 34) == 0, "the BMP image size is not 0");
    Check(static_cast<std::int32_t>(U32At(file, 38)) == xResolution, "the BMP horizontal resolution is wrong");
    Check(static_cast<std::int32_t>(U32At(file, 42)) == yResolution, "the BMP vertical resolution is wrong");
    Check(U32At(file, 46) == 0 && U32At(file, 50) == 0, "the BMP colour counts are not zero");
    Check(std::memcmp(file.data() + 54, picture.pBits.get(), store) == 0, "the BMP pixels differ from the picture");
}

inline void CheckPng(const std::filesystem::path& path, const pixels::Picture& picture, std::int32_t xResolution,
                     std::int32_t yResolution)
{
    PngPicture read;
    std::string error;
    if (!ReadPng(path, read, error)) {
        std::fprintf(stderr, "quarnel writer fuzz: %s\n", error.c_str());
        Fail("the PNG file does not read back");
    }
    Check(read.nWidth == static_cast<std::uint32_t>(picture.nWidth) &&
              read.nHeight == static_cast<std::uint32_t>(picture.nHeight),
          "the PNG size is wrong");
    const bool resolution = xResolution >= 0 && yResolution >= 0;
    Check(read.bHasResolution == resolution, "the pHYs chunk is there for a negative resolution, or missing");
    if (resolution)
        Check(read.nXPixelsPerUnit == static_cast<std::uint32_t>(xResolution) &&
                  read.nYPixelsPerUnit == static_cast<std::uint32_t>(yResolution) &&
                  read.nResolutionUnit == kPngUnitMetre,
              "the pHYs chunk is wrong");
    for (std::int32_t y = 0; y < picture.nHeight; ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (std::int32_t x = 0; x < picture.nWidth; ++x) {
            const std::uint8_t* rgb = read.Pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const std::uint8_t* bgr = row + 3 * x;
            Check(rgb[0] == bgr[2] && rgb[1] == bgr[1] && rgb[2] == bgr[0], "the PNG pixels differ from the picture");
        }
    }
}
