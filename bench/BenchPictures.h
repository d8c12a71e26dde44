// The pictures the benchmarks load: PSD files written once into a temporary
// folder at start-up and removed again at the end of the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct BenchPicture {
    std::string strName; // benchmark name, e.g. "rgb8_rle_4096"
    int nColorMode = 3;  // 1 grayscale, 2 indexed, 3 RGB, 4 CMYK, 9 Lab
    int nChannels = 3;
    int nDepth = 8;
    int nSize = 4096; // width and height
    bool bRunLength = true;
    bool bPeerDecodes = false; // stb_image decodes it too (RGB only)
    std::filesystem::path path;
    std::uintmax_t nFileBytes = 0;

    std::int64_t Pixels() const { return static_cast<std::int64_t>(nSize) * nSize; }
};

// The folder that holds the generated files; removes it and them when it
// goes out of scope.
class CBenchFolder {
public:
    CBenchFolder();
    ~CBenchFolder();
    CBenchFolder(const CBenchFolder&) = delete;
    CBenchFolder& operator=(const CBenchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The benchmark's set of pictures, not yet written.
std::vector<BenchPicture> BenchPictureSet();

// Writes the picture's PSD file into the folder and fills in its path and
// size. False when the file cannot be written.
bool WriteBenchPicture(const std::filesystem::path& folder, BenchPicture& picture);
