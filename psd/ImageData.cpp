#include "platform/core/gdi.h"
#include "psd/BandedImageData.h"
#include "psd/BigEndian.h"
#include "psd/LoadMemory.h"
#include "psd/LoadResult.h"
#include "psd/PackBits.h"
#include "psd/ParallelBands.h"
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

// The bands handed to the sink, whose picture becomes the document's
// bitmap. The earlier bitmap goes first, as when a bitmap of the whole
// picture is made.
int ConvertIntoSink(CPsdDocument& document, CDisplayRowSink& sink, const render::CRowConverter& converter, FILE* stream,
                    const std::vector<off_t>& starts, bool packed, std::int32_t horizontal, std::int32_t vertical)
{
    const PsdHeader& header = document.m_header;
    if (document.m_hBitmap != nullptr) {
        DeleteObject(document.m_hBitmap);
        document.m_hBitmap = nullptr;
    }
    HBITMAP band = MakeBandBitmap(header.nWidth);
    if (band == nullptr || !sink.Begin(header.nWidth, header.nHeight, horizontal, vertical)) {
        DeleteObject(band);
        return LoadResult::kNoDisplayBitmap;
    }
    const bool complete = ConvertInBands(converter, band, sink, stream, starts, packed, header.nWidth, header.nHeight);
    DeleteObject(band);
    document.m_hBitmap = sink.Finish();
    if (document.m_hBitmap == nullptr)
        return LoadResult::kNoDisplayBitmap;
    return complete ? LoadResult::kOk : LoadResult::kTruncatedImageData;
}

// The rows decoded on several threads (psd/ParallelBands.h) into the
// document's bitmap, or into the sink's picture that becomes it. Rows that
// were proven before can fail only when the file changed under the load;
// unproven rows (bProven false) that fail leave no picture behind and give
// nothing, so that the caller starts over another way.
std::optional<int> DrawRowsInParallel(CPsdDocument& document, CDisplayRowSink* sink,
                                      const render::CRowConverter& converter, int fd,
                                      const std::vector<off_t>& rowStarts, const SampleGeometry& geometry, bool bProven,
                                      std::int32_t horizontal, std::int32_t vertical)
{
    const PsdHeader& header = document.m_header;
    bool complete = false;
    if (sink != nullptr) {
        if (document.m_hBitmap != nullptr) {
            DeleteObject(document.m_hBitmap);
            document.m_hBitmap = nullptr;
        }
        if (!sink->Begin(header.nWidth, header.nHeight, horizontal, vertical))
            return LoadResult::kNoDisplayBitmap;
        complete = ConvertInParallel(converter, *sink, fd, rowStarts, geometry, header.nWidth, header.nHeight);
        document.m_hBitmap = sink->Finish();
    } else {
        // Every pixel of a picture that can be shown is converted.
        document.CreateDisplayBitmapToCover(header.nWidth, header.nHeight, horizontal, vertical);
        if (document.m_hBitmap == nullptr)
            return LoadResult::kNoDisplayBitmap;
        complete =
            ConvertInParallel(converter, document.m_hBitmap, fd, rowStarts, geometry, header.nWidth, header.nHeight);
    }
    if (complete)
        return document.m_hBitmap != nullptr ? LoadResult::kOk : LoadResult::kNoDisplayBitmap;
    if (bProven)
        return LoadResult::kTruncatedImageData;
    if (document.m_hBitmap != nullptr) {
        DeleteObject(document.m_hBitmap);
        document.m_hBitmap = nullptr;
    }
    return std::nullopt;
}

// The picture converted band by band (psd/BandedImageData.h), for a picture
// of one byte a sample that will be shown. The data is proven complete
// before the bitmap is made, so that data missing or cut off fails while
// the earlier picture is still whole, as when the whole block is decoded
// first: raw data by the section's length, run-length data by a proof of
// its rows or a scan of its run headers. A caller that keeps no earlier
// picture (LoadOptions::bProveWhileDecoding) has a large picture's rows
// proven as they are decoded, in one read of the file, and a row that
// fails starts the load over with the scan. Gives the load's result, or
// nothing when the whole block must be decoded instead: run-length data
// laid out otherwise than side by side, or a stream that cannot say where
// it stands.
std::optional<int> ConvertBanded(CPsdDocument& document, FILE* stream, bool packed, const SampleGeometry& geometry,
                                 std::int64_t bytesLeft, std::int32_t horizontal, std::int32_t vertical)
{
    const PsdHeader& header = document.m_header;
    const auto converter = render::CRowConverter::Prepare(document.DescribeSamples(render::SampleLayout::kPlanes));
    const off_t sectionStart = ftello(stream);
    if (!converter || sectionStart < 0 || (!packed && bytesLeft < 0))
        return std::nullopt;
    // A sink that scales the picture as it comes (a thumbnail) takes the
    // bands instead of a bitmap of the whole picture.
    CDisplayRowSink* sink = document.m_loadOptions.pRowSink;
    if (sink != nullptr && !sink->Takes(header.nWidth, header.nHeight))
        sink = nullptr;
    const std::uint64_t pictureBytes = sink != nullptr ? sink->HeldBytes(header.nWidth, header.nHeight)
                                                       : DisplayBitmapBytes(header.nWidth, header.nHeight);
    // A large picture whose rows each decode on their own is decoded on
    // several threads, when its buffers fit the limit too; the scan decides
    // for every other. A refusal of the larger need is no failure of the
    // load, so it leaves no record.
    const int fd = fileno(stream);
    bool parallel = packed && fd >= 0 && DecodesInParallel(geometry, header.nWidth, header.nHeight);
    if (parallel) {
        const LoadFailure before = document.m_loadFailure;
        parallel = WithinMemoryLimit(
            document, pictureBytes + ParallelWorkingBytes(geometry, header.nWidth, header.nHeight, sink != nullptr),
            true);
        if (!parallel)
            document.m_loadFailure = before;
    }
    const std::uint64_t bandBitmapBytes = sink != nullptr ? BandBitmapBytes(header.nWidth) : 0;
    if (!parallel && !WithinMemoryLimit(
                         document, pictureBytes + bandBitmapBytes + BandedWorkingBytes(geometry, header.nWidth), true))
        return LoadResult::kImageDataFailed;
    std::optional<std::vector<off_t>> rowStarts;
    if (parallel)
        rowStarts = ReadRowStarts(fd, sectionStart, geometry, header.nHeight);
    if (rowStarts && document.m_loadOptions.bProveWhileDecoding) {
        if (const std::optional<int> result =
                DrawRowsInParallel(document, sink, *converter, fd, *rowStarts, geometry, false, horizontal, vertical))
            return result;
        rowStarts.reset();
    } else if (rowStarts && !ProveRowsInParallel(fd, *rowStarts, geometry, header.nWidth, header.nHeight)) {
        rowStarts.reset();
    }

    std::vector<off_t> starts;
    if (rowStarts) {
        return DrawRowsInParallel(document, sink, *converter, fd, *rowStarts, geometry, true, horizontal, vertical);
    } else if (packed) {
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

    if (sink != nullptr)
        return ConvertIntoSink(document, *sink, *converter, stream, starts, packed, horizontal, vertical);
    // Every pixel of a picture that can be shown is converted.
    document.CreateDisplayBitmapToCover(header.nWidth, header.nHeight, horizontal, vertical);
    if (document.m_hBitmap == nullptr)
        return LoadResult::kNoDisplayBitmap;
    const bool complete =
        ConvertInBands(*converter, document.m_hBitmap, stream, starts, packed, header.nWidth, header.nHeight);
    return complete ? LoadResult::kOk : LoadResult::kTruncatedImageData;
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
