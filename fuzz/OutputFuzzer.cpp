// Writes a small display bitmap through the converter's output path (the
// thumbnail of a whole picture, then WritePicture: the BMP or PNG writer and
// the all-or-nothing output file) into a folder of this process's own, then
// reads the file back and compares it with the bitmap it was made from.
// The writers on their own, on every layout they take, are fuzzed by
// WriterFuzzer.cpp.
//
// Write failures are the system's own: for the one call, the process's file
// size limit (RLIMIT_FSIZE, SIGXFSZ ignored) is lowered to the input's
// failure point, so every write past that byte fails with EFBIG, in fwrite
// or in the final fflush, as on a disk that fills. The writer must then
// report the failure, keep an old target unchanged (some inputs put one
// there first) and leave no temporary file; the same write without the
// limit must succeed with a file longer than the failure point.
//
// Input: flags (format, old file, failure), failure point, width, height,
// PNG level, filter threads, thumbnail size, horizontal and vertical
// resolution, then the pixel bytes (repeated to fill the picture).
#include "fuzz/WrittenFiles.h"
#include "platform/core/gdi.h"
#include "psd/PsdDocument.h"
#include "tools/PictureOutput.h"
#include "tools/ScaleDown.h"
#include "tools/ThumbnailRows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Pictures stay small so that an execution takes milliseconds.
constexpr std::uint32_t kMaxPixels = 128 * 128;
constexpr std::uint32_t kMaxWidth = 1024;
constexpr int kMaxThumbnail = 300;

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
    c.nFailurePoint = FailurePointOf(input);
    c.nWidth = static_cast<LONG>(1 + input.U16() % kMaxWidth);
    c.nHeight = static_cast<LONG>(1 + input.U16() % (kMaxPixels / static_cast<std::uint32_t>(c.nWidth)));
    c.settings.nPngLevel = static_cast<int>(input.Byte() % 13); // 0: the writer's default
    c.settings.nThreads = 1 + input.Byte() % 4;
    c.settings.nSize = static_cast<int>(input.U16() % (kMaxThumbnail + 1));
    c.nXResolution = static_cast<LONG>(static_cast<std::int32_t>(input.U32()));
    c.nYResolution = static_cast<LONG>(static_cast<std::int32_t>(input.U32()));
    return c;
}

// WritePicture with the file size limit at limit bytes (none: RLIM_INFINITY).
bool WriteLimited(const CPsdDocument& document, const pixels::Picture* picture, const std::filesystem::path& target,
                  const OutputSettings& settings, rlim_t limit, std::string& error, std::string& warning)
{
    return WithFileSizeLimit(
        limit, [&] { return WritePicture(document, picture, target.string(), settings, error, warning); });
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
    const auto thumbnail = ExpectedThumbnail(bitmap, c.settings.nSize);
    const GdiBitmap& expected = thumbnail ? *thumbnail : bitmap;
    // The picture the converter writes: its thumbnail of the whole picture,
    // as for a picture its scaler declined while loading.
    CThumbnailRows scaler(c.settings.nSize);
    const pixels::Picture* written =
        c.settings.nSize > 0 ? scaler.Thumbnail(document.m_hBitmap.get()) : document.m_hBitmap.get();
    Check(written != nullptr, "no picture to write");

    const bool png = c.settings.format == OutputFormat::Png;
    const std::filesystem::path target = FuzzFolder() / (png ? "picture.png" : "picture.bmp");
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
