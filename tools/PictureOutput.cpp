#include "tools/PictureOutput.h"

#include "imagefile/BmpWriter.h"
#include "imagefile/PngWriter.h"
#include "platform/core/gdi.h"
#include "psd/LoadFailureWords.h"
#include "psd/LoadMemory.h"
#include "psd/LoadResult.h"
#include "tools/ScaleDown.h"
#include "tools/output/OutputFile.h"

#include <memory>

namespace {

struct BitmapDeleter {
    void operator()(GdiBitmap* bitmap) const { DeleteObject(bitmap); }
};

imagefile::PngOptions PngOptionsOf(const OutputSettings& settings)
{
    imagefile::PngOptions options;
    options.nLevel = settings.nPngLevel > 0 ? settings.nPngLevel : imagefile::kDefaultPngLevel;
    options.nThreads = settings.nThreads;
    return options;
}

// Claims from the document's budget what writing holds beyond the share
// its load claimed already; false, with error set, when it is not free.
bool ClaimOutputMemory(const CPsdDocument& document, const OutputSettings& settings, CMemoryClaim& extra,
                       std::string& error)
{
    CMemoryBudget* budget = document.m_memoryClaim.Budget();
    if (budget == nullptr)
        return true;
    const GdiBitmap& bitmap = *document.m_hBitmap;
    const std::uint64_t need =
        DisplayBitmapBytes(bitmap.nWidth, bitmap.nHeight) + PictureOutputBytes(bitmap.nWidth, bitmap.nHeight, settings);
    const std::uint64_t held = document.m_memoryClaim.Bytes();
    if (need <= held || extra.Claim(budget, need - held, false))
        return true;
    LoadFailure failure;
    failure.nNeedBytes = need;
    failure.nLimitBytes = budget->Limit();
    failure.nTakenBytes = budget->Held();
    failure.szLimitSetting = document.m_loadOptions.szLimitSetting;
    error = LoadFailureWords(LoadResult::kImageDataFailed, failure);
    return false;
}

} // namespace

OutputSettings OutputSettingsOf(const RenderOptions& options)
{
    OutputSettings settings;
    settings.format = options.format.value_or(OutputFormat::Png);
    settings.nPngLevel = options.nPngLevel;
    settings.nSize = options.nSize;
    if (options.nMemoryLimit > 0)
        settings.szLimitSetting = "--memory-limit";
    return settings;
}

std::uint64_t PictureOutputBytes(LONG width, LONG height, const OutputSettings& settings)
{
    std::uint64_t bytes = 0;
    if (settings.nSize > 0) {
        LONG scaledWidth = 0;
        LONG scaledHeight = 0;
        ScaledSize(width, height, settings.nSize, scaledWidth, scaledHeight);
        if (scaledWidth != width || scaledHeight != height)
            bytes += ScaleDownBytes(scaledWidth, scaledHeight);
        width = scaledWidth;
        height = scaledHeight;
    }
    // The BMP writer writes the bitmap's own rows and holds nothing more.
    if (settings.format == OutputFormat::Png)
        bytes += imagefile::PngWriterBytes(width, height, PngOptionsOf(settings));
    return bytes;
}

LoadOptions ConverterLoadOptions(CMemoryBudget& budget, bool bWait, const OutputSettings& settings)
{
    LoadOptions options;
    options.szLimitSetting = settings.szLimitSetting;
    options.nMemoryLimit = budget.Limit();
    options.pBudget = &budget;
    options.bWaitForMemory = bWait;
    // A failed load's picture is never written.
    options.bProveWhileDecoding = true;
    options.pictureUseBytes = [settings](std::int32_t width, std::int32_t height) {
        return PictureOutputBytes(width, height, settings);
    };
    return options;
}

bool WritePicture(const CPsdDocument& document, const std::string& output, const OutputSettings& settings,
                  std::string& error, std::string& warning)
{
    if (document.m_hBitmap == nullptr || !document.m_hBitmap->pBits) {
        error = "the document holds no picture";
        return false;
    }
    CMemoryClaim extra;
    if (!ClaimOutputMemory(document, settings, extra, error))
        return false;
    const GdiBitmap* bitmap = document.m_hBitmap;
    std::unique_ptr<GdiBitmap, BitmapDeleter> scaled;
    if (settings.nSize > 0) {
        LONG width = 0;
        LONG height = 0;
        ScaledSize(bitmap->nWidth, bitmap->nHeight, settings.nSize, width, height);
        if (width != bitmap->nWidth || height != bitmap->nHeight) {
            scaled.reset(ScaleDown(*bitmap, width, height));
            if (!scaled) {
                error = "out of memory for the scaled picture";
                return false;
            }
            bitmap = scaled.get();
        }
    }
    const bool png = settings.format == OutputFormat::Png;
    if (png && !imagefile::HasPngResolution(*bitmap))
        warning = "the resolution is negative; " + output + " gets no pHYs chunk";
    const imagefile::PngOptions pngOptions = PngOptionsOf(settings);
    const auto writePicture = [&](FILE* file, std::string& writeError) {
        return png ? imagefile::WritePng(file, *bitmap, pngOptions, writeError)
                   : imagefile::WriteBmp(file, *bitmap, writeError);
    };
    if (output == kStandardStreamName && settings.pStandardOutput != nullptr)
        return WriteToStream(*settings.pStandardOutput, writePicture, error);
    return WriteFileAtomically(std::filesystem::path(output), writePicture, error);
}
