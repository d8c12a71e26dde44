// The document's life and the load sequence: the stages run in file order,
// each only after the one before succeeded, and each turns its failure (or
// an exception from inside it) into its own load result code.
#include "psd/PsdDocument.h"

#include "platform/core/crt.h"
#include "platform/core/waitingread.h"
#include "psd/LayerRoad.h"
#include "psd/LoadMemory.h"
#include "psd/LoadResult.h"

#include <cerrno>
#include <memory>
#include <utility>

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
    if (m_colorModeData.nLength > 0)
        delete[] m_colorModeData.pData;
    m_colorModeData.pData = nullptr;
}

int CPsdDocument::Load(CString path)
{
    m_loadFailure = LoadFailure{};
    m_decodeReport = DecodeReport{};
    m_bBuiltFromLayers = false;
    const pixels::Picture* const earlier = m_hBitmap.get();
    const int result = LoadStages(std::move(path));
    // The claim follows the bitmap: a load that made a new one holds the
    // new picture's share, and the earlier picture's is given back. A new
    // bitmap may take the freed one's place, so the handle cannot tell; a
    // load cut off after its bitmap was made keeps both shares.
    if (result == LoadResult::kOk || m_hBitmap.get() != earlier) {
        m_memoryClaim = std::move(m_loadClaim);
        m_memoryClaim.Shrink(PictureShareBytes(*this));
    } else if (result == LoadResult::kTruncatedImageData && m_hBitmap != nullptr) {
        m_memoryClaim.Absorb(m_loadClaim);
    }
    m_loadClaim.Release();
    // The depth refusals, and a missing bitmap that the depth caused, come
    // after this very file's header was read.
    if ((result == LoadResult::kOneBitDepth || result == LoadResult::kUnsupportedDepth ||
         result == LoadResult::kNoDisplayBitmap) &&
        m_header.nDepth != 8 && m_header.nDepth != 16)
        m_loadFailure.nDepth = m_header.nDepth;
    return result;
}

int CPsdDocument::LoadStages(CString path)
{
    errno = 0;
    StreamPtr stream(_wfopen(path, u"rb"));
    if (!stream) {
        m_loadFailure.nOpenError = errno;
        return LoadResult::kCannotOpen;
    }
    const int code = RunStages(stream.get());
    // A file that stopped giving data could not be read, whatever the stage
    // that waited for it made of the bytes it did not get.
    if (platform::StreamStalled(stream.get())) {
        m_loadFailure.nOpenError = ETIMEDOUT;
        return LoadResult::kCannotOpen;
    }
    return code;
}

int CPsdDocument::RunStages(FILE* file)
{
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

bool CPsdDocument::ReadHeaderOf(CString path, PsdHeader& header)
{
    StreamPtr stream(_wfopen(path, u"rb"));
    if (!stream)
        return false;
    CPsdDocument reader;
    try {
        return reader.ReadHeader(stream.get(), header);
    } catch (...) {
        return false;
    }
}

const pixels::Picture* CPsdDocument::TakeBitmap()
{
    m_bBitmapTaken = true;
    return m_hBitmap.get();
}
