/*
 * Turns the command's options into output settings and load options, then counts, claims and
 * carries out the writing of a loaded picture. The document must be loaded before WritePicture,
 * which reads its header and memory claim to find what is still to be claimed. That claim comes
 * before any output is opened, so a picture whose writing exceeds the budget fails with an error
 * and nothing written.
 */
#include "tools/PictureOutput.h"

#include "imagefile/BmpWriter.h"
#include "imagefile/PngWriter.h"
#include "psd/LoadFailureWords.h"
#include "psd/LoadMemory.h"
#include "psd/LoadResult.h"
#include "tools/ScaleDown.h"
#include "tools/ThumbnailRows.h"
#include "tools/output/OutputFile.h"

#include <memory>

namespace {

// PictureOutputBytes and WritePicture both take their options from here, so the bytes counted are
// for the level and thread count the writer gets.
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
    // A document whose claim has no budget is written without any counting.
    if (budget == nullptr)
        return true;
    const PsdHeader& header = document.m_header;
    const std::uint64_t need =
        PictureShareBytes(document) + PictureOutputBytes(header.nWidth, header.nHeight, settings);
    const std::uint64_t held = document.m_memoryClaim.Bytes();
    // With 300 MB needed and 260 MB held, only 40 MB more is claimed. Testing need against held
    // first also keeps the unsigned subtraction from wrapping.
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
    // The thread count stays 1 and the standard output null; a caller that wants others sets them
    // afterwards, as RenderIntoOneDocument does.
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
    // A thumbnail made while the picture loads is counted with it; one made
    // from the whole picture holds its sums besides.
    std::uint64_t bytes = 0;
    if (settings.nSize > 0) {
        // Asked before ScaledSize overwrites width and height, because the answer depends on the
        // full picture's size.
        const bool streams = CThumbnailRows::Streams(width, height, settings.nSize);
        ScaledSize(width, height, settings.nSize, width, height);
        if (!streams)
            bytes += ScaleDownBytes(width, height);
    }
    // The BMP writer writes the picture's own rows and holds nothing more.
    if (settings.format == OutputFormat::Png)
        bytes += imagefile::PngWriterBytes(width, height, PngOptionsOf(settings));
    return bytes;
}

LoadOptions ConverterLoadOptions(CMemoryBudget& budget, bool bWait, const OutputSettings& settings)
{
    LoadOptions options;
    options.szLimitSetting = settings.szLimitSetting;
    options.nMemoryLimit = budget.Limit();
    // Only the address is kept, so the budget must outlive the loads that use these options.
    options.pBudget = &budget;
    options.bWaitForMemory = bWait;
    // A failed load's picture is never written.
    options.bProveWhileDecoding = true;
    return options;
}

bool WritePicture(const CPsdDocument& document, const pixels::Picture* picture, const std::string& output,
                  const OutputSettings& settings, std::string& error, std::string& warning)
{
    if (picture == nullptr || !picture->HasPixels()) {
        error = "the document holds no picture";
        return false;
    }
    // Declared here rather than in ClaimOutputMemory so that the claim lasts until the writing has
    // returned.
    CMemoryClaim extra;
    if (!ClaimOutputMemory(document, settings, extra, error))
        return false;
    const bool png = settings.format == OutputFormat::Png;
    if (png && !imagefile::HasPngResolution(*picture))
        warning = "the resolution is negative; " + output + " gets no pHYs chunk";
    const imagefile::PngOptions pngOptions = PngOptionsOf(settings);
    // Captures by reference, so it may run only while this call is active.
    const auto writePicture = [&](FILE* file, std::string& writeError) {
        return png ? imagefile::WritePng(file, *picture, pngOptions, writeError)
                   : imagefile::WriteBmp(file, *picture, writeError);
    };
    // With no stream set, even the standard stream's name is treated as a file path.
    if (output == kStandardStreamName && settings.pStandardOutput != nullptr)
        return WriteToStream(*settings.pStandardOutput, writePicture, error);
    return WriteFileAtomically(std::filesystem::path(output), writePicture, error);
}
