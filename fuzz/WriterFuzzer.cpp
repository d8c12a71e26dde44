// Writes a small display bitmap through the converter's output path
// (WritePicture: the thumbnail scaling, the BMP or PNG writer and the
// all-or-nothing output file) into a folder of this process's own, then
// reads the file back and compares it with the bitmap it was made from.
//
// Write failures are the system's own: for the one call, the process's file
// size limit (RLIMIT_FSIZE, SIGXFSZ ignored) is lowered to the input's
// failure point, so every write past that byte fails with EFBIG, in fwrite
// or in the final fflush, as on a disk that fills. The writer must then
// report the failure, keep an old target unchanged (some inputs put one
// there first) and leave no temporary file; the same write without the
// limit must succeed with a file longer than the failure point.
//
// The limit holds for every file of the process while it is on, so a
// sanitizer report raised inside that call may be cut short in a log file;
// the run still fails, and replaying the input shows the report whole.
//
// Input: flags (format, old file, failure), failure point, width, height,
// PNG level, filter threads, thumbnail size, horizontal and vertical
// resolution, then the pixel bytes (repeated to fill the picture).
#include "platform/core/gdi.h"
#include "psd/PsdDocument.h"
#include "tests/conformance/PngFile.h"
#include "tools/PictureOutput.h"
#include "tools/ScaleDown.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Pictures stay small so that an execution takes milliseconds.
constexpr std::uint32_t kMaxPixels = 128 * 128;
constexpr std::uint32_t kMaxWidth = 1024;
constexpr int kMaxThumbnail = 300;
constexpr int kFailurePointBits = 17; // failure points below 128 KiB: past any file of kMaxPixels

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "quarnel writer fuzz: %s\n", what);
    __builtin_trap();
}

void Check(bool condition, const char* what)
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

struct Case {
    LONG nWidth = 1;
    LONG nHeight = 1;
    LONG nXResolution = 0;
    LONG nYResolution = 0;
    OutputSettings settings;
    bool bOldFile = false;
    bool bInjectFailure = false;
    rlim_t nFailurePoint = 0; // bytes the file may grow to
};

Case CaseOf(InputReader& input)
{
    // The fields that choose the paths come first: libFuzzer starts with
    // short inputs.
    Case c;
    const std::uint32_t flags = input.Byte();
    c.settings.format = flags & 1 ? OutputFormat::Bmp : OutputFormat::Png;
    c.bOldFile = (flags & 2) != 0;
    c.bInjectFailure = (flags & 4) != 0;
    // Spread evenly over the orders of magnitude, so that the headers and
    // the first chunks fail as often as the pixels do.
    const std::uint32_t bits = input.Byte() % (kFailurePointBits + 1);
    c.nFailurePoint = (input.U16() | input.Byte() << 16) & ((1u << bits) - 1);
    c.nWidth = static_cast<LONG>(1 + input.U16() % kMaxWidth);
    c.nHeight = static_cast<LONG>(1 + input.U16() % (kMaxPixels / static_cast<std::uint32_t>(c.nWidth)));
    c.settings.nPngLevel = static_cast<int>(input.Byte() % 13); // 0: the writer's default
    c.settings.nThreads = 1 + input.Byte() % 4;
    c.settings.nSize = static_cast<int>(input.U16() % (kMaxThumbnail + 1));
    c.nXResolution = static_cast<LONG>(static_cast<std::int32_t>(input.U32()));
    c.nYResolution = static_cast<LONG>(static_cast<std::int32_t>(input.U32()));
    return c;
}

// The picture's pixels from the rest of the input, repeated; white without any.
void FillPixels(GdiBitmap& bitmap, const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return;
    std::size_t at = 0;
    for (LONG y = 0; y < bitmap.nHeight; ++y) {
        BYTE* row = bitmap.Row(y);
        for (std::size_t i = 0; i < static_cast<std::size_t>(bitmap.nWidth) * 3; ++i) {
            row[i] = bytes[at];
            at = at + 1 == size ? 0 : at + 1;
        }
    }
}

std::filesystem::path g_folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

void MakeFolderOnce()
{
    if (!g_folder.empty())
        return;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quarnel-writer-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("quarnel writer fuzz: cannot make a temporary folder");
        std::abort();
    }
    g_folder = pattern;
    std::atexit(RemoveFolder);
    // Past the limit a write fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

void EmptyFolder()
{
    for (const auto& entry : std::filesystem::directory_iterator(g_folder))
        std::filesystem::remove_all(entry.path());
}

std::vector<std::string> FolderNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(g_folder))
        names.push_back(entry.path().filename().string());
    return names;
}

Bytes ReadAll(const std::filesystem::path& path)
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

void WriteAll(const std::filesystem::path& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(),
          "cannot write the old file");
    Check(std::fclose(file) == 0, "cannot close the old file");
}

// WritePicture with the file size limit at limit bytes (none: RLIM_INFINITY).
bool WriteLimited(const CPsdDocument& document, const pixels::Picture* picture, const std::filesystem::path& target,
                  const OutputSettings& settings, rlim_t limit, std::string& error, std::string& warning)
{
    struct rlimit previous {};
    Check(::getrlimit(RLIMIT_FSIZE, &previous) == 0, "cannot read the file size limit");
    struct rlimit limited = previous;
    limited.rlim_cur = std::min(limit, previous.rlim_max);
    Check(::setrlimit(RLIMIT_FSIZE, &limited) == 0, "cannot set the file size limit");
    const bool ok = WritePicture(document, picture, target.string(), settings, error, warning);
    Check(::setrlimit(RLIMIT_FSIZE, &previous) == 0, "cannot restore the file size limit");
    return ok;
}

std::uint32_t U16At(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

std::uint32_t U32At(const Bytes& bytes, std::size_t at)
{
    return U16At(bytes, at) | U16At(bytes, at + 2) << 16;
}

// The BMP file: its headers field by field, then the bitmap's store byte
// for byte (rows bottom-up with their padding, as the bitmap keeps them).
void CheckBmp(const Bytes& file, const GdiBitmap& bitmap, LONG xResolution, LONG yResolution)
{
    const std::size_t store = bitmap.nStride * static_cast<std::size_t>(bitmap.nHeight);
    Check(file.size() == 54 + store, "the BMP file has the wrong size");
    Check(file[0] == 'B' && file[1] == 'M', "the BMP signature is wrong");
    Check(U32At(file, 2) == file.size(), "the BMP file size field is wrong");
    Check(U32At(file, 6) == 0, "the BMP reserved fields are not zero");
    Check(U32At(file, 10) == 54, "the BMP pixel offset is wrong");
    Check(U32At(file, 14) == 40, "the BMP info header size is wrong");
    Check(static_cast<LONG>(U32At(file, 18)) == bitmap.nWidth, "the BMP width is wrong");
    Check(static_cast<LONG>(U32At(file, 22)) == bitmap.nHeight, "the BMP height is not the bottom-up height");
    Check(U16At(file, 26) == 1 && U16At(file, 28) == 24, "the BMP planes or bit count are wrong");
    Check(U32At(file, 30) == 0, "the BMP compression is not none");
    Check(U32At(file, 34) == bitmap.header.biSizeImage, "the BMP image size differs from the bitmap's");
    Check(static_cast<std::int32_t>(U32At(file, 38)) == xResolution, "the BMP horizontal resolution is wrong");
    Check(static_cast<std::int32_t>(U32At(file, 42)) == yResolution, "the BMP vertical resolution is wrong");
    Check(U32At(file, 46) == 0 && U32At(file, 50) == 0, "the BMP colour counts are not zero");
    Check(std::memcmp(file.data() + 54, bitmap.pBits.get(), store) == 0, "the BMP pixels differ from the bitmap");
}

void CheckPng(const std::filesystem::path& path, const GdiBitmap& bitmap, LONG xResolution, LONG yResolution)
{
    PngPicture picture;
    std::string error;
    if (!ReadPng(path, picture, error)) {
        std::fprintf(stderr, "quarnel writer fuzz: %s\n", error.c_str());
        Fail("the PNG file does not read back");
    }
    Check(picture.nWidth == static_cast<std::uint32_t>(bitmap.nWidth) &&
              picture.nHeight == static_cast<std::uint32_t>(bitmap.nHeight),
          "the PNG size is wrong");
    const bool resolution = xResolution >= 0 && yResolution >= 0;
    Check(picture.bHasResolution == resolution, "the pHYs chunk is there for a negative resolution, or missing");
    if (resolution)
        Check(picture.nXPixelsPerUnit == static_cast<std::uint32_t>(xResolution) &&
                  picture.nYPixelsPerUnit == static_cast<std::uint32_t>(yResolution) &&
                  picture.nResolutionUnit == kPngUnitMetre,
              "the pHYs chunk is wrong");
    for (LONG y = 0; y < bitmap.nHeight; ++y) {
        const BYTE* row = bitmap.Row(y);
        for (LONG x = 0; x < bitmap.nWidth; ++x) {
            const std::uint8_t* rgb = picture.Pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const BYTE* bgr = row + 3 * x;
            Check(rgb[0] == bgr[2] && rgb[1] == bgr[1] && rgb[2] == bgr[0], "the PNG pixels differ from the bitmap");
        }
    }
}

// A box filter's output lies within the range of the source pixels it
// covers, channel by channel.
void CheckScaled(const GdiBitmap& source, const GdiBitmap& scaled)
{
    const auto Span = [](LONG out, LONG inLength, LONG outLength, LONG& first, LONG& end) {
        first = static_cast<LONG>(static_cast<std::int64_t>(out) * inLength / outLength);
        end = static_cast<LONG>((static_cast<std::int64_t>(out + 1) * inLength + outLength - 1) / outLength);
    };
    for (LONG y = 0; y < scaled.nHeight; ++y) {
        LONG top = 0;
        LONG bottom = 0;
        Span(y, source.nHeight, scaled.nHeight, top, bottom);
        for (LONG x = 0; x < scaled.nWidth; ++x) {
            LONG left = 0;
            LONG right = 0;
            Span(x, source.nWidth, scaled.nWidth, left, right);
            for (int c = 0; c < 3; ++c) {
                int low = 255;
                int high = 0;
                for (LONG sy = top; sy < bottom; ++sy) {
                    for (LONG sx = left; sx < right; ++sx) {
                        const int value = source.Row(sy)[3 * sx + c];
                        low = std::min(low, value);
                        high = std::max(high, value);
                    }
                }
                const int value = scaled.Row(y)[3 * x + c];
                Check(value >= low && value <= high, "a scaled pixel lies outside the pixels it covers");
            }
        }
    }
}

struct BitmapDeleter {
    void operator()(GdiBitmap* bitmap) const { DeleteObject(bitmap); }
};

// What the file must hold: the bitmap, or its thumbnail.
std::unique_ptr<GdiBitmap, BitmapDeleter> ExpectedThumbnail(const GdiBitmap& bitmap, int size)
{
    if (size <= 0)
        return nullptr;
    LONG width = 0;
    LONG height = 0;
    ScaledSize(bitmap.nWidth, bitmap.nHeight, size, width, height);
    Check(width >= 1 && height >= 1 && width <= bitmap.nWidth && height <= bitmap.nHeight,
          "the thumbnail size is out of range");
    if (width == bitmap.nWidth && height == bitmap.nHeight) {
        Check(std::max(width, height) <= size, "a picture larger than the thumbnail keeps its size");
        return nullptr;
    }
    Check(std::max(width, height) == size, "the thumbnail's longer side is not the size asked for");
    std::unique_ptr<GdiBitmap, BitmapDeleter> scaled(ScaleDown(bitmap, width, height));
    Check(scaled != nullptr, "the picture could not be scaled");
    Check(scaled->header.biXPelsPerMeter == bitmap.header.biXPelsPerMeter &&
              scaled->header.biYPelsPerMeter == bitmap.header.biYPelsPerMeter,
          "the thumbnail lost the resolution");
    CheckScaled(bitmap, *scaled);
    return scaled;
}

void CheckWritten(const Case& c, const std::filesystem::path& target, const GdiBitmap& expected)
{
    Check(FolderNames() == std::vector<std::string>{target.filename().string()},
          "the folder holds more than the written file");
    if (c.settings.format == OutputFormat::Bmp)
        CheckBmp(ReadAll(target), expected, c.nXResolution, c.nYResolution);
    else
        CheckPng(target, expected, c.nXResolution, c.nYResolution);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MakeFolderOnce();
    InputReader input(data, size);
    const Case c = CaseOf(input);

    CPsdDocument document;
    document.CreateDisplayBitmap(c.nWidth, c.nHeight, c.nXResolution, c.nYResolution, 24);
    Check(document.m_hBitmap != nullptr && document.m_hBitmap->pBits, "no display bitmap for a small picture");
    // A bitmap over the document's pixels: filling it fills the picture.
    const std::unique_ptr<GdiBitmap, BitmapDeleter> shared(platform::BitmapOf(*document.m_hBitmap));
    Check(shared != nullptr, "no bitmap over the display picture");
    GdiBitmap& bitmap = *shared;
    FillPixels(bitmap, input.Rest(), input.RestSize());
    // The converter makes a thumbnail while it loads; the writer is handed it.
    const auto thumbnail = ExpectedThumbnail(bitmap, c.settings.nSize);
    const GdiBitmap& expected = thumbnail ? *thumbnail : bitmap;
    const pixels::Picture* written = &expected;

    const bool png = c.settings.format == OutputFormat::Png;
    const std::filesystem::path target = g_folder / (png ? "picture.png" : "picture.bmp");
    const Bytes old(input.Rest(), input.Rest() + std::min<std::size_t>(input.RestSize(), 64));
    if (c.bOldFile)
        WriteAll(target, old);

    std::string error;
    std::string warning;
    if (c.bInjectFailure && !WriteLimited(document, written, target, c.settings, c.nFailurePoint, error, warning)) {
        Check(!error.empty(), "a failed write gave no reason");
        if (c.bOldFile) {
            Check(FolderNames() == std::vector<std::string>{target.filename().string()},
                  "a failed write left a temporary file or lost the old one");
            Check(ReadAll(target) == old, "a failed write changed the old file");
        } else {
            Check(FolderNames().empty(), "a failed write left a file behind");
        }
        error.clear();
        warning.clear();
        Check(WritePicture(document, written, target.string(), c.settings, error, warning),
              "the write failed without the limit too");
        Check(std::filesystem::file_size(target) > c.nFailurePoint, "a file within the limit failed to be written");
    } else if (!c.bInjectFailure) {
        Check(WritePicture(document, written, target.string(), c.settings, error, warning), "the write failed");
    }
    Check(error.empty(), "a successful write set an error");
    Check(warning.empty() == (!png || (c.nXResolution >= 0 && c.nYResolution >= 0)),
          "the negative resolution warning is wrong");
    CheckWritten(c, target, expected);
    EmptyFolder();
    return 0;
}
