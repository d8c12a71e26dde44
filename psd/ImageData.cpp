// The image data stage: the composite picture decoded from the section's
// bytes and drawn through one target (psd/BandTarget.h) by one of two band
// sources. Rows that decode on their own (raw ones, and run-length ones
// proven so) are read in bands on the process's threads (psd/RowBands.h);
// anything else is decoded whole into the sample block first, channel after
// channel as the format defines it, and handed over in bands of that block.
#include "psd/BandTarget.h"
#include "psd/BigEndian.h"
#include "psd/LoadMemory.h"
#include "psd/LoadResult.h"
#include "psd/PackBits.h"
#include "psd/PsdDocument.h"
#include "psd/RowBands.h"
#include "psd/SampleGeometry.h"
#include "psd/SectionRules.h"
#include "psd/StreamReader.h"
#include "psd/StreamSize.h"
#include "render/ShowRule.h"

#include <algorithm>
#include <optional>

namespace {

bool ReadRaw(CStreamReader& reader, std::int64_t sectionBytes, CSampleScatter& out)
{
    while (out.Position() < sectionBytes) {
        const std::uint8_t* bytes = nullptr;
        const std::int64_t available = static_cast<std::int64_t>(reader.Peek(bytes));
        if (available == 0)
            return false;
        const std::int64_t take = std::min(available, sectionBytes - out.Position());
        out.Write(bytes, take);
        reader.Skip(static_cast<std::size_t>(take));
    }
    return true;
}

// One load of the image data: what it reads and where its picture goes,
// apart from the document until the picture is handed over.
struct ImageDataLoad {
    CPsdDocument& document;
    FILE* stream;
    SampleGeometry geometry;
    bool bPacked = false;
    off_t nSectionStart = -1;     // where the channel data (or the row counts) begins; -1: unknown
    std::int64_t nBytesLeft = -1; // what the file holds from there; -1: unknown
    std::int32_t nHorizontal = 0;
    std::int32_t nVertical = 0;
    pixels::CRowSink* pSink = nullptr; // the caller's sink, or null: the document keeps the picture

    const PsdHeader& Header() const { return document.m_header; }
    pixels::PictureSize Size() const
    {
        return pixels::PictureSize{Header().nWidth, Header().nHeight, nHorizontal, nVertical};
    }
};

// The new picture the document will keep, made to be covered whole; the
// earlier one goes first.
bool MakeCoveredPicture(ImageDataLoad& load)
{
    load.document.CreateDisplayBitmapToCover(load.Header().nWidth, load.Header().nHeight, load.nHorizontal,
                                             load.nVertical);
    return load.document.m_hBitmap != nullptr;
}

// Whether reading the rows in bands fits the memory limit: on the threads
// planned, or else on one, whose refusal is the load's. A refusal of the
// larger need is no failure of the load, so it leaves no record.
bool RowsWithinMemoryLimit(ImageDataLoad& load, const RowPlan& rows, BandPlan& bands)
{
    const auto need = [&] {
        const std::uint64_t targetBytes =
            load.pSink != nullptr ? CBandTarget::SinkBandBytes(rows.nWidth, bands.nBandRows, bands.nThreads) : 0;
        return PictureBytes(load.document) + targetBytes + RowBandsBytes(rows, bands) + DecoderWorkingBytes(0, 0, 0);
    };
    const LoadFailure before = load.document.m_loadFailure;
    if (WithinMemoryLimit(load.document, need(), true))
        return true;
    if (bands.nThreads == 1)
        return false;
    load.document.m_loadFailure = before;
    bands = WithThreads(rows, 1, load.pSink != nullptr);
    return WithinMemoryLimit(load.document, need(), true);
}

// The rows read in bands on the threads. A caller that keeps no earlier
// picture (LoadOptions::bProveWhileDecoding) has run-length rows proven as
// they are decoded, reading the file once; otherwise they are proven
// first, so that data that fails leaves the earlier picture whole. Gives
// nothing when the rows cannot be read so (no file to read at its offsets,
// counts cut off, a row that does not decode on its own) and the whole
// block must decide; a failed unproven decode has dropped what it drew.
std::optional<int> LoadRows(ImageDataLoad& load, const render::CRowConverter& converter)
{
    const int fd = fileno(load.stream);
    if (fd < 0 || load.nSectionStart < 0 || load.nBytesLeft < 0)
        return std::nullopt;
    const PsdHeader& header = load.Header();
    // The rows' memory, their starts included, is claimed before the
    // starts are found.
    RowPlan plan = PlanRows(load.geometry, header.nWidth, header.nHeight, load.bPacked);
    BandPlan bands = PlanBands(plan, load.pSink != nullptr, converter.ConvertsSlowly());
    if (!RowsWithinMemoryLimit(load, plan, bands))
        return LoadResult::kImageDataFailed;
    if (!FindRowStarts(fd, load.nSectionStart, plan))
        return std::nullopt;
    const bool proveFirst = plan.bPacked && !load.document.m_loadOptions.bProveWhileDecoding;
    if (proveFirst && !ProveRows(fd, plan, bands))
        return std::nullopt;

    load.document.m_decodeReport = {DecodeReport::Route::kRows, bands.nThreads, proveFirst};
    bool complete = false;
    if (load.pSink != nullptr) {
        load.document.m_hBitmap.reset();
        CBandTarget target(converter, *load.pSink, header.nWidth, bands.nBandRows, bands.nThreads);
        if (!target.Ready() || !load.pSink->Begin(load.Size()))
            return LoadResult::kNoDisplayBitmap;
        complete = DrawRows(fd, plan, bands, target);
        if (target.Refused())
            return LoadResult::kNoDisplayBitmap;
    } else {
        if (!MakeCoveredPicture(load))
            return LoadResult::kNoDisplayBitmap;
        CBandTarget target(converter, *load.document.m_hBitmap);
        complete = DrawRows(fd, plan, bands, target);
    }
    if (complete)
        return LoadResult::kOk;
    // Rows proven or at fixed places fail only when the file changed under
    // the load; unproven ones start over the one thread's way.
    if (proveFirst || !plan.bPacked)
        return LoadResult::kTruncatedImageData;
    load.document.m_hBitmap.reset();
    if (fseeko(load.stream, load.nSectionStart, SEEK_SET) != 0)
        return LoadResult::kTruncatedImageData;
    return std::nullopt;
}

// The whole block handed to the sink in bands of its rows.
int DrawBlockIntoSink(ImageDataLoad& load, const std::uint8_t* pBlock)
{
    const PsdHeader& header = load.Header();
    const auto converter =
        render::CRowConverter::Prepare(load.document.DescribeSamples(render::SampleLayout::kInterleaved));
    load.document.m_hBitmap.reset();
    if (!converter)
        return LoadResult::kCannotShow;
    // The block is pixel-interleaved, so a band of rows is a piece of it.
    const std::int32_t bandRows = OneThreadBandRows(header.nWidth, header.nHeight);
    CBandTarget target(*converter, *load.pSink, header.nWidth, bandRows, 1);
    if (!target.Ready() || !load.pSink->Begin(load.Size()))
        return LoadResult::kNoDisplayBitmap;
    const std::int64_t rowBytes =
        header.nWidth * load.geometry.nChannels * render::StoredSampleBytes(header.nColorMode, header.nDepth);
    for (std::int32_t first = 0, index = 0; first < header.nHeight; first += bandRows, ++index) {
        const std::uint8_t* band = pBlock + first * rowBytes;
        if (!target.Draw(&band, first, std::min(bandRows, header.nHeight - first), static_cast<std::size_t>(index), 0))
            return LoadResult::kNoDisplayBitmap;
    }
    return LoadResult::kOk;
}

// The whole block decoded first, then drawn: every depth, layout and
// stream. A picture that will not be shown is still decoded, so that the
// file's faults are found, and then leaves the document's bitmap as it is.
int LoadWholeBlock(ImageDataLoad& load)
{
    CPsdDocument& document = load.document;
    const PsdHeader& header = load.Header();
    const SampleGeometry& geometry = load.geometry;
    const render::SampleFormat format = document.DescribeSamples(render::SampleLayout::kInterleaved);
    const bool shownDepth = header.nDepth == 8 || header.nDepth == 16;
    const bool makesBitmap = shownDepth && render::CanShowPicture(format);
    const std::uint64_t pictureBytes = makesBitmap ? PictureBytes(document) : 0;
    const std::uint64_t bandBytes =
        makesBitmap && load.pSink != nullptr
            ? CBandTarget::SinkBandBytes(header.nWidth, OneThreadBandRows(header.nWidth, header.nHeight), 1)
            : 0;

    // Data of one byte a sample that did not read row by row is walked
    // first, so that a section cut off is found before the block is taken.
    if (load.bPacked && ReadsRowByRow(geometry) && load.nSectionStart >= 0) {
        CStreamReader walk(load.stream,
                           load.nSectionStart + static_cast<off_t>(geometry.nChannels * header.nHeight * 2));
        if (!WithinMemoryLimit(document, pictureBytes + DecoderWorkingBytes(1, 0, 0), makesBitmap))
            return LoadResult::kImageDataFailed;
        if (!DecodePackBits(walk, geometry.nChannels, geometry.nChannelBytes, nullptr))
            return LoadResult::kTruncatedImageData;
        if (fseeko(load.stream, load.nSectionStart, SEEK_SET) != 0)
            return LoadResult::kTruncatedImageData;
    }

    document.m_decodeReport = {DecodeReport::Route::kWholeBlock, 1, false};
    // Everything the load will hold at once: the sample block, the bitmap
    // when one will be made, and the decoder's buffers.
    const std::uint64_t peakBytes =
        static_cast<std::uint64_t>(geometry.nBlockBytes) + pictureBytes + bandBytes + DecoderWorkingBytes(1, 0, 0);
    if (!WithinMemoryLimit(document, peakBytes, makesBitmap))
        return LoadResult::kImageDataFailed;

    // A failed allocation throws; the load turns it into its own code. The
    // block is not filled first: a decode that completes has stored every
    // byte of the section, which covers the whole block, and one that does
    // not ends the load before anything reads the block.
    CSampleBlock samples(static_cast<std::size_t>(geometry.nBlockBytes));
    {
        CSampleScatter scatter(geometry, samples.Get());
        const std::int64_t rowCountBytes = load.bPacked ? geometry.nChannels * header.nHeight * 2 : 0;
        if (load.bPacked && std::fseek(load.stream, static_cast<long>(rowCountBytes), SEEK_CUR) != 0)
            return LoadResult::kTruncatedImageData;
        CStreamReader reader(load.stream);
        const bool complete = load.bPacked
                                  ? DecodePackBits(reader, geometry.nChannels, geometry.nChannelBytes, &scatter)
                                  : ReadRaw(reader, geometry.nSectionBytes, scatter);
        if (!complete || scatter.Position() < geometry.nSectionBytes)
            return LoadResult::kTruncatedImageData;
    }

    int result = LoadResult::kOk;
    if (header.nDepth == 1) {
        result = LoadResult::kOneBitDepth;
    } else if (!shownDepth) {
        result = LoadResult::kUnsupportedDepth;
    } else {
        if (!render::CanShowPicture(format))
            return LoadResult::kCannotShow;
        if (load.pSink != nullptr)
            return DrawBlockIntoSink(load, samples.Get());
        document.CreateDisplayBitmap(header.nWidth, header.nHeight, load.nHorizontal, load.nVertical, 24);
    }
    if (document.m_hBitmap == nullptr)
        return LoadResult::kNoDisplayBitmap;
    document.ConvertPixels(samples.Get());
    return result;
}

} // namespace

int CPsdDocument::ReadImageData(FILE* stream)
{
    if (std::feof(stream))
        return LoadResult::kTruncatedImageData;
    std::uint8_t code[2];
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

    ImageDataLoad load{*this, stream, {}};
    if (!SampleGeometry::FromHeader(m_header, load.geometry))
        return LoadResult::kImageDataFailed;
    load.bPacked = compression == Compression::kRunLength;

    // Refuse data that cannot fill the picture before allocating for it.
    load.nSectionStart = ftello(stream);
    load.nBytesLeft = BytesLeftInStream(stream);
    const std::int64_t fewestBytes = FewestImageDataBytes(load.geometry, m_header.nHeight, load.bPacked);
    if (load.nBytesLeft >= 0 && load.nBytesLeft < fewestBytes)
        return LoadResult::kTruncatedImageData;
    PixelsPerMetre(*this, load.nHorizontal, load.nVertical);
    load.pSink = TakingSink(*this);

    const bool shown = (m_header.nDepth == 8 || m_header.nDepth == 16) &&
                       render::CanShowPicture(DescribeSamples(render::SampleLayout::kInterleaved));
    if (shown && ReadsRowByRow(load.geometry)) {
        if (const auto converter = render::CRowConverter::Prepare(DescribeSamples(render::SampleLayout::kPlanes))) {
            if (const std::optional<int> result = LoadRows(load, *converter))
                return *result;
        }
    }
    return LoadWholeBlock(load);
}
