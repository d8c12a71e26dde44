#include "platform/core/gdi.h"
#include "psd/BandedImageData.h"
#include "psd/BigEndian.h"
#include "psd/LoadMemory.h"
#include "psd/LoadResult.h"
#include "psd/PackBits.h"
#include "psd/PsdDocument.h"
#include "psd/SampleLayout.h"
#include "psd/StreamReader.h"
#include "psd/StreamSize.h"
#include "render/ShowRule.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::int32_t kDefaultPixelsPerMetre = 3780;

// The fewest bytes of run-length data that can decode to a section of the
// given size: two bytes give at most 128.
std::int64_t FewestPackedBytes(std::int64_t sectionBytes)
{
    return (sectionBytes + 127) / 128 * 2;
}

bool ReadRaw(CStreamReader& reader, std::int64_t sectionBytes, CSampleScatter& out)
{
    while (out.Position() < sectionBytes) {
        const BYTE* bytes = nullptr;
        const std::int64_t available = static_cast<std::int64_t>(reader.Peek(bytes));
        if (available == 0)
            return false;
        const std::int64_t take = std::min(available, sectionBytes - out.Position());
        out.Write(bytes, take);
        reader.Skip(static_cast<std::size_t>(take));
    }
    return true;
}

// The picture converted band by band (psd/BandedImageData.h), for a picture
// of one byte a sample that will be shown. The data is proven complete
// before the bitmap is made, so that data missing or cut off fails while
// the earlier picture is still whole, as when the whole block is decoded
// first: raw data by the section's length, run-length data by a scan of its
// run headers. Gives the load's result, or nothing when the whole block
// must be decoded instead: run-length data laid out otherwise than side by
// side, or a stream that cannot say where it stands.
std::optional<int> ConvertBanded(CPsdDocument& document, FILE* stream, bool packed, const SampleGeometry& geometry,
                                 std::int64_t bytesLeft, std::int32_t horizontal, std::int32_t vertical)
{
    const PsdHeader& header = document.m_header;
    const auto converter = render::CRowConverter::Prepare(document.DescribeSamples(render::SampleLayout::kPlanes));
    const off_t sectionStart = ftello(stream);
    if (!converter || sectionStart < 0 || (!packed && bytesLeft < 0))
        return std::nullopt;
    if (!WithinMemoryLimit(
            document, DisplayBitmapBytes(header.nWidth, header.nHeight) + BandedWorkingBytes(geometry, header.nWidth),
            true))
        return LoadResult::kImageDataFailed;

    std::vector<off_t> starts;
    if (packed) {
        switch (ScanPackedChannels(stream, sectionStart, geometry, header.nHeight, starts)) {
        case PackedLayout::kSideBySide: break;
        case PackedLayout::kTruncated: return LoadResult::kTruncatedImageData;
        case PackedLayout::kOther:
            if (fseeko(stream, sectionStart, SEEK_SET) != 0)
                return LoadResult::kTruncatedImageData;
            return std::nullopt;
        }
    } else {
        // The fewest-bytes test has seen the whole section in the file.
        for (std::int64_t c = 0; c < geometry.nChannels; ++c)
            starts.push_back(sectionStart + static_cast<off_t>(c * geometry.nChannelBytes));
    }

    // Every pixel of a picture that can be shown is converted.
    document.CreateDisplayBitmapToCover(header.nWidth, header.nHeight, horizontal, vertical);
    if (document.m_hBitmap == nullptr)
        return LoadResult::kNoDisplayBitmap;
    return ConvertInBands(*converter, document.m_hBitmap, stream, starts, packed, header.nWidth, header.nHeight)
               ? LoadResult::kOk
               : LoadResult::kTruncatedImageData;
}

} // namespace

int CPsdDocument::ReadImageData(FILE* stream)
{
    if (std::feof(stream))
        return LoadResult::kTruncatedImageData;
    BYTE code[2];
    if (std::fread(code, 1, 2, stream) != 2)
        return LoadResult::kTruncatedImageData;
    const std::int16_t compression = BigEndian::ToInt16(code);
    switch (compression) {
    case Compression::kRaw:
    case Compression::kRunLength: break;
    case Compression::kZip: return LoadResult::kZipCompression;
    case Compression::kZipPrediction: return LoadResult::kZipPredictionCompression;
    default: return LoadResult::kUnknownCompression;
    }

    SampleGeometry geometry;
    if (!SampleGeometry::FromHeader(m_header, geometry))
        return LoadResult::kImageDataFailed;
    const bool packed = compression == Compression::kRunLength;
    const std::int64_t rowCountBytes = packed ? geometry.nChannels * m_header.nHeight * 2 : 0;

    // Refuse data that cannot fill the picture before allocating for it.
    const std::int64_t bytesLeft = BytesLeftInStream(stream);
    const std::int64_t fewestBytes =
        packed ? rowCountBytes + FewestPackedBytes(geometry.nSectionBytes) : geometry.nSectionBytes;
    if (bytesLeft >= 0 && bytesLeft < fewestBytes)
        return LoadResult::kTruncatedImageData;

    std::int32_t horizontal = kDefaultPixelsPerMetre;
    std::int32_t vertical = kDefaultPixelsPerMetre;
    if (m_bResolutionInfoLoaded) {
        horizontal = m_resolution.nHRes * 10000 / 254;
        vertical = m_resolution.nVRes * 10000 / 254;
    }

    const render::SampleFormat format = DescribeSamples(render::SampleLayout::kInterleaved);
    const bool makesBitmap = (m_header.nDepth == 8 || m_header.nDepth == 16) && render::CanShowPicture(format);
    const std::uint64_t bitmapBytes = makesBitmap ? DisplayBitmapBytes(m_header.nWidth, m_header.nHeight) : 0;
    if (makesBitmap && ConvertsInBands(geometry)) {
        if (const std::optional<int> result =
                ConvertBanded(*this, stream, packed, geometry, bytesLeft, horizontal, vertical))
            return *result;
    }

    // Everything the load will hold at once: the sample block, the bitmap
    // when one will be made, and the decoder's buffers.
    const std::uint64_t peakBytes =
        static_cast<std::uint64_t>(geometry.nBlockBytes) + bitmapBytes + DecoderWorkingBytes(1, 0, 0);
    if (!WithinMemoryLimit(*this, peakBytes, makesBitmap))
        return LoadResult::kImageDataFailed;

    // A failed allocation throws; the load turns it into its own code. The
    // block is not filled with 254 first: a decode that completes has stored
    // every byte of the section, which covers the whole block, and one that
    // does not ends the load before anything reads the block. Filling it
    // would only write tens of megabytes a second time.
    CSampleBlock samples(static_cast<std::size_t>(geometry.nBlockBytes));

    {
        CSampleScatter scatter(geometry, samples.Get());
        if (packed && std::fseek(stream, static_cast<long>(rowCountBytes), SEEK_CUR) != 0)
            return LoadResult::kTruncatedImageData;
        CStreamReader reader(stream);
        const bool complete = packed ? DecodePackBits(reader, geometry.nChannels, geometry.nChannelBytes, scatter)
                                     : ReadRaw(reader, geometry.nSectionBytes, scatter);
        if (!complete || scatter.Position() < geometry.nSectionBytes)
            return LoadResult::kTruncatedImageData;
    }

    int result = LoadResult::kOk;
    if (m_header.nDepth == 1) {
        result = LoadResult::kOneBitDepth;
    } else if (m_header.nDepth != 8 && m_header.nDepth != 16) {
        result = LoadResult::kUnsupportedDepth;
    } else {
        if (!render::CanShowPicture(format))
            return LoadResult::kCannotShow;
        CreateDisplayBitmap(m_header.nWidth, m_header.nHeight, horizontal, vertical, 24);
    }
    if (m_hBitmap == nullptr)
        return LoadResult::kNoDisplayBitmap;
    ConvertPixels(samples.Get());
    return result;
}
