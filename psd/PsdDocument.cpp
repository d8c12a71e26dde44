// The document's life and the load sequence: the stages run in file order,
// each only after the one before succeeded, and each turns its failure (or
// an exception from inside it) into its own load result code.
#include "psd/PsdDocument.h"

#include "platform/core/crt.h"
#include "platform/core/gdi.h"
#include "psd/LayerRoad.h"
#include "psd/LoadMemory.h"
#include "psd/LoadResult.h"

#include <memory>

namespace {

struct StreamCloser {
    void operator()(FILE* stream) const { std::fclose(stream); }
};
using StreamPtr = std::unique_ptr<FILE, StreamCloser>;

} // namespace

CPsdDocument::CPsdDocument() = default;

CPsdDocument::~CPsdDocument()
{
    // The painter only borrows the bitmap it takes; the document is its one
    // owner, so it is released whether it was taken or not.
    if (m_hBitmap != nullptr)
        DeleteObject(m_hBitmap);
    if (m_colorModeData.nLength > 0)
        delete[] m_colorModeData.pData;
    m_colorModeData.pData = nullptr;
}

int CPsdDocument::Load(CString path)
{
    NoteLoadStarted();
    m_bBuiltFromLayers = false;
    StreamPtr stream(_wfopen(path, u"rb"));
    if (!stream)
        return LoadResult::kCannotOpen;
    FILE* file = stream.get();

    try {
        if (!ReadHeader(file, m_header))
            return LoadResult::kBadHeader;
    } catch (...) {
        return LoadResult::kBadHeader;
    }
    try {
        if (!ReadColorModeData(file, m_colorModeData))
            return LoadResult::kBadColorModeData;
    } catch (...) {
        return LoadResult::kBadColorModeData;
    }
    try {
        if (!ReadImageResources(file, m_resourceBlock))
            return LoadResult::kBadImageResources;
    } catch (...) {
        return LoadResult::kBadImageResources;
    }
    // Only reads and seeks: nothing to catch.
    const off_t layerSectionStart = ftello(file);
    if (!SkipLayerAndMaskInfo(file))
        return LoadResult::kBadLayerSection;
    if (TakesLayerRoad(*this) && layerSectionStart >= 0) {
        const off_t imageDataStart = ftello(file);
        int result = kNotDrawnFromLayers;
        try {
            result = DrawFromLayers(*this, file, layerSectionStart, imageDataStart);
        } catch (...) {
            result = LoadResult::kImageDataFailed;
        }
        if (result != kNotDrawnFromLayers)
            return result;
        // The placeholder composite is shown, as without the side road.
        if (imageDataStart < 0 || fseeko(file, imageDataStart, SEEK_SET) != 0)
            return LoadResult::kTruncatedImageData;
    }
    try {
        return ReadImageData(file);
    } catch (...) {
        return LoadResult::kImageDataFailed;
    }
}

HBITMAP CPsdDocument::TakeBitmap()
{
    m_bBitmapTaken = true;
    return m_hBitmap;
}
