// Writes a small plain picture (pixels/Picture.h) with the BMP or the PNG
// writer of imagefile/ into a file of this process's own folder, then
// reads the file back and compares it with the picture. The picture's rows
// may lie either way; a layout a writer cannot take (the BMP writer's
// top row first) and a PNG level out of range must be refused with a
// reason and nothing written.
//
// Write failures are the system's own: for the one call, the process's file
// size limit (RLIMIT_FSIZE, SIGXFSZ ignored) is lowered to the input's
// failure point, so every write past that byte fails with EFBIG, in fwrite
// or in the flush at the close, as on a disk that fills. The writer and the
// close together must then report the failure; the same write without the
// limit must succeed with a file longer than the failure point.
//
// Input: flags (format, failure, top row first), failure point, width,
// height, PNG level (0 and 13 out of range), threads, horizontal and
// vertical resolution, then the pixel bytes (repeated to fill the picture).
#include "fuzz/WrittenFiles.h"
#include "imagefile/BmpWriter.h"
#include "imagefile/PngWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Pictures stay small so that an execution takes milliseconds.
constexpr std::uint32_t kMaxPixels = 128 * 128;
constexpr std::uint32_t kMaxWidth = 1024;

struct Case {
    bool bPng = true;
    bool bInjectFailure = false;
    bool bTopDown = false;
    rlim_t nFailurePoint = 0; // bytes the file may grow to
    std::int32_t nWidth = 1;
    std::int32_t nHeight = 1;
    imagefile::PngOptions png;
    std::int32_t nXResolution = 0;
    std::int32_t nYResolution = 0;
};

Case CaseOf(InputReader& input)
{
    // The fields that choose the paths come first: libFuzzer starts with
    // short inputs.
    Case c;
    const std::uint32_t flags = input.Byte();
    c.bPng = (flags & 1) == 0;
    c.bInjectFailure = (flags & 2) != 0;
    c.bTopDown = (flags & 4) != 0;
    c.nFailurePoint = FailurePointOf(input);
    c.nWidth = static_cast<std::int32_t>(1 + input.U16() % kMaxWidth);
    c.nHeight = static_cast<std::int32_t>(1 + input.U16() % (kMaxPixels / static_cast<std::uint32_t>(c.nWidth)));
    c.png.nLevel = static_cast<int>(input.Byte() % (imagefile::kMaxPngLevel + 2));
    c.png.nThreads = 1 + input.Byte() % 4;
    c.nXResolution = static_cast<std::int32_t>(input.U32());
    c.nYResolution = static_cast<std::int32_t>(input.U32());
    return c;
}

// The picture of the case, its rows laid out as the case says.
std::unique_ptr<pixels::Picture> PictureOf(const Case& c, const std::uint8_t* bytes, std::size_t size)
{
    std::unique_ptr<pixels::Picture> picture =
        pixels::MakeRgbPicture(c.nWidth, c.nHeight, pixels::PictureStart::kWhite);
    Check(picture != nullptr, "no picture of a small size");
    picture->bTopDown = c.bTopDown;
    picture->nXPelsPerMeter = c.nXResolution;
    picture->nYPelsPerMeter = c.nYResolution;
    FillPixels(*picture, bytes, size);
    return picture;
}

// The writer of the case into path, the close's flush included.
bool Write(const Case& c, const pixels::Picture& picture, const std::filesystem::path& path, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "cannot open the file");
    const bool written =
        c.bPng ? imagefile::WritePng(file, picture, c.png, error) : imagefile::WriteBmp(file, picture, error);
    const bool closed = std::fclose(file) == 0;
    if (written && !closed)
        error = "the close failed";
    return written && closed;
}

bool Refused(const Case& c)
{
    if (c.bPng)
        return c.png.nLevel < imagefile::kMinPngLevel || c.png.nLevel > imagefile::kMaxPngLevel;
    return c.bTopDown;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(data, size);
    const Case c = CaseOf(input);
    const std::unique_ptr<pixels::Picture> picture = PictureOf(c, input.Rest(), input.RestSize());
    const std::filesystem::path target = FuzzFolder() / (c.bPng ? "picture.png" : "picture.bmp");

    std::string error;
    if (Refused(c)) {
        Check(!Write(c, *picture, target, error), "a picture the writer cannot take was written");
        Check(!error.empty(), "a refusal gave no reason");
        Check(std::filesystem::file_size(target) == 0, "a refused picture left bytes in the file");
        EmptyFolder();
        return 0;
    }
    if (c.bInjectFailure && !WithFileSizeLimit(c.nFailurePoint, [&] { return Write(c, *picture, target, error); })) {
        Check(!error.empty(), "a failed write gave no reason");
        error.clear();
        Check(Write(c, *picture, target, error), "the write failed without the limit too");
        Check(std::filesystem::file_size(target) > c.nFailurePoint, "a file within the limit failed to be written");
    } else if (!c.bInjectFailure) {
        Check(Write(c, *picture, target, error), "the write failed");
    }
    Check(error.empty(), "a successful write set an error");
    if (c.bPng)
        CheckPng(target, *picture, c.nXResolution, c.nYResolution);
    else
        CheckBmp(ReadAll(target), *picture, c.nXResolution, c.nYResolution);
    EmptyFolder();
    return 0;
}
