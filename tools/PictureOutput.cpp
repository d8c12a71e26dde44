#include "tools/PictureOutput.h"

#include "platform/core/gdi.h"
#include "tools/BmpWriter.h"
#include "tools/OutputFile.h"
#include "tools/PngWriter.h"
#include "tools/ScaleDown.h"

#include <memory>

namespace {

struct BitmapDeleter {
    void operator()(GdiBitmap* bitmap) const { DeleteObject(bitmap); }
};

} // namespace

OutputSettings OutputSettingsOf(const RenderOptions& options)
{
    OutputSettings settings;
    settings.format = options.format.value_or(OutputFormat::Png);
    settings.nPngLevel = options.nPngLevel;
    settings.nSize = options.nSize;
    return settings;
}

bool WritePicture(const CPsdDocument& document, const std::string& output, const OutputSettings& settings,
                  std::string& error, std::string& warning)
{
    if (document.m_hBitmap == nullptr || !document.m_hBitmap->pBits) {
        error = "the document holds no picture";
        return false;
    }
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
    if (png && !HasPngResolution(*bitmap))
        warning = "the resolution is negative; " + output + " gets no pHYs chunk";
    PngOptions pngOptions;
    pngOptions.nLevel = settings.nPngLevel > 0 ? settings.nPngLevel : kDefaultPngLevel;
    pngOptions.nThreads = settings.nThreads;
    const auto writePicture = [&](FILE* file, std::string& writeError) {
        return png ? WritePng(file, *bitmap, pngOptions, writeError) : WriteBmp(file, *bitmap, writeError);
    };
    if (output == kStandardStreamName && settings.pStandardOutput != nullptr)
        return WriteToStream(*settings.pStandardOutput, writePicture, error);
    return WriteFileAtomically(std::filesystem::path(output), writePicture, error);
}
