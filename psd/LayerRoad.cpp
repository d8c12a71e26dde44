#include "psd/LayerRoad.h"

#include "psd/BandTarget.h"
#include "psd/BigEndian.h"
#include "psd/LayerChannels.h"
#include "psd/LayerSectionReader.h"
#include "psd/LoadMemory.h"
#include "psd/LoadResult.h"
#include "psd/RowBands.h"
#include "psd/SampleGeometry.h"
#include "psd/SectionRules.h"
#include "psd/StreamSize.h"
#include "render/RowConverter.h"
#include "render/ShowRule.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

bool CompositorDraws(const PsdHeader& header)
{
    const bool mode = header.nColorMode == ColorMode::kGrayscale || header.nColorMode == ColorMode::kRgb ||
                      header.nColorMode == ColorMode::kCmyk;
    return mode && (header.nDepth == 8 || header.nDepth == 16) && header.nWidth > 0 && header.nHeight > 0;
}

// The rectangle a channel's samples cover.
const LayerRect& ChannelRect(const LayerRecord& layer, std::int16_t id)
{
    if (id == LayerChannelId::kUserMask)
        return layer.userMask.bounds;
    if (id == LayerChannelId::kRealUserMask)
        return layer.realUserMask.bounds;
    return layer.bounds;
}

std::int64_t Extent(std::int32_t from, std::int32_t to)
{
    return to > from ? std::int64_t{to} - from : 0;
}

// Deflate packs at most 1032 bytes into one; no compression does better.
constexpr std::uint64_t kBestCompression = 1032;

// Whether every channel's stored bytes can make its plane: the compositor
// takes memory for a plane before it asks for the samples, so a channel
// that claims a large rectangle with a few bytes is refused first.
bool ChannelsCanFillTheirPlanes(const ParsedLayers& parsed, std::int16_t depth)
{
    for (std::size_t i = 0; i < parsed.layers.size(); ++i) {
        const LayerRecord& layer = parsed.layers[i];
        for (std::size_t c = 0; c < layer.channels.size(); ++c) {
            const LayerRect& rect = ChannelRect(layer, layer.channels[c].nId);
            const std::uint64_t planeBytes = static_cast<std::uint64_t>(Extent(rect.nLeft, rect.nRight)) *
                                             static_cast<std::uint64_t>(Extent(rect.nTop, rect.nBottom)) *
                                             static_cast<std::uint64_t>(depth / 8);
            if (planeBytes / kBestCompression > parsed.channelData[i][c].nLength)
                return false;
        }
    }
    return true;
}

std::uint64_t PixelBytes(const PatternFill& fill)
{
    std::uint64_t bytes = fill.alphaPlane.size();
    for (const std::vector<std::uint8_t>& plane : fill.colorPlanes)
        bytes += plane.size();
    return bytes;
}

// The pattern a layer's fill names, of the document's mode; null for none.
const StoredPattern* PatternOf(const ParsedLayers& parsed, std::size_t layer, std::int16_t mode)
{
    if (parsed.layers[layer].nFillKind != FillKind::kPattern || parsed.patternIds[layer].empty())
        return nullptr;
    for (const StoredPattern& pattern : parsed.patterns) {
        if (pattern.strId == parsed.patternIds[layer] && pattern.nMode == mode)
            return &pattern;
    }
    return nullptr;
}

// Hands each pattern fill the pixels of the pattern it names, when they are
// of the document's mode; the layer keeps its own scale and phase. The
// copies are counted, with the patterns themselves, before they are made.
bool GivePatterns(CPsdDocument& document, ParsedLayers& parsed, std::int16_t mode, std::uint64_t& patternBytes)
{
    patternBytes = 0;
    for (const StoredPattern& pattern : parsed.patterns)
        patternBytes += PixelBytes(pattern.fill);
    for (std::size_t i = 0; i < parsed.layers.size(); ++i) {
        if (const StoredPattern* pattern = PatternOf(parsed, i, mode); pattern != nullptr)
            patternBytes += PixelBytes(pattern->fill);
    }
    if (!WithinMemoryLimit(document, patternBytes, true))
        return false;
    for (std::size_t i = 0; i < parsed.layers.size(); ++i) {
        PatternFill& fill = parsed.layers[i].pattern;
        if (const StoredPattern* pattern = PatternOf(parsed, i, mode); pattern != nullptr) {
            const double scale = fill.scale;
            const double phaseX = fill.phaseX;
            const double phaseY = fill.phaseY;
            fill = pattern->fill;
            fill.scale = scale;
            fill.phaseX = phaseX;
            fill.phaseY = phaseY;
        }
    }
    return true;
}

// Puts the compositor's bands into the sample block's layout, the layout
// the conversion reads: every channel of the header, extra channels opaque,
// RGB at 16 bits with only the high byte of each sample. The bands then go
// to the load's target, in pieces of at most kPieceRows rows.
class CBandConverter {
public:
    CBandConverter(const PsdHeader& header, const SampleGeometry& geometry, std::int64_t colorChannels)
        : m_header(header), m_geometry(geometry), m_nColorChannels(colorChannels),
          m_nPieceRows(OneThreadBandRows(header.nWidth, header.nHeight))
    {
    }

    // The most rows handed to the target at once.
    std::int32_t PieceRows() const { return m_nPieceRows; }

    bool Convert(CBandTarget& target, const std::uint8_t* pSamples, std::int32_t nFirstRow, std::int32_t nRows)
    {
        m_nRowsDone += nRows;
        const std::int64_t width = m_header.nWidth;
        const std::int64_t bytes = m_geometry.nBytesPerSample;
        const std::int64_t kept = m_geometry.bHighBytesOnly ? 1 : bytes;
        const std::uint8_t* band = pSamples;
        if (!SameLayout()) {
            const std::int64_t pixels = width * nRows;
            m_band.assign(static_cast<std::size_t>(pixels * m_geometry.nChannels * kept), 0xFF);
            for (std::int64_t p = 0; p < pixels; ++p) {
                const std::uint8_t* in = pSamples + p * m_nColorChannels * bytes;
                std::uint8_t* out = m_band.data() + p * m_geometry.nChannels * kept;
                for (std::int64_t c = 0; c < m_nColorChannels; ++c)
                    std::copy(in + c * bytes, in + c * bytes + kept, out + c * kept);
            }
            band = m_band.data();
        }
        const std::int64_t rowBytes = width * m_geometry.nChannels * kept;
        for (std::int32_t done = 0; done < nRows; done += m_nPieceRows) {
            const std::uint8_t* piece = band + done * rowBytes;
            if (!target.Draw(&piece, nFirstRow + done, std::min(m_nPieceRows, nRows - done), m_nPieces++, 0))
                return false;
        }
        return true;
    }

    std::int64_t RowsDone() const { return m_nRowsDone; }
    // A band is converted where it lies when the header has no channels
    // beyond the colours and keeps every byte of a sample.
    bool SameLayout() const { return m_geometry.nChannels == m_nColorChannels && !m_geometry.bHighBytesOnly; }

    std::uint64_t BandBytes(std::int64_t rows) const
    {
        if (SameLayout())
            return 0;
        return static_cast<std::uint64_t>(m_header.nWidth) * static_cast<std::uint64_t>(rows) *
               static_cast<std::uint64_t>(m_geometry.nChannels * m_geometry.nBytesPerSample);
    }

private:
    const PsdHeader& m_header;
    SampleGeometry m_geometry;
    std::int64_t m_nColorChannels;
    std::vector<std::uint8_t> m_band;
    std::int64_t m_nRowsDone = 0;
    std::size_t m_nPieces = 0;
    std::int32_t m_nPieceRows;
};

// Whether the file holds at least the fewest bytes its image data can take,
// in a compression the image data stage reads: a file cut short, or one
// whose size cannot vouch for the picture's, is refused by that stage as it
// was before the layers were read, even where its layers are whole.
bool HoldsImageData(FILE* stream, off_t imageDataStart, const SampleGeometry& geometry, std::int32_t height)
{
    std::uint8_t code[2];
    if (fseeko(stream, imageDataStart, SEEK_SET) != 0 || std::fread(code, 1, 2, stream) != 2)
        return false;
    const std::int64_t left = BytesLeftInStream(stream);
    const std::int16_t compression = BigEndian::ToInt16(code);
    if (compression != Compression::kRaw && compression != Compression::kRunLength)
        return false;
    return left >= 0 && left >= FewestImageDataBytes(geometry, height, compression == Compression::kRunLength);
}

} // namespace

bool TakesLayerRoad(const CPsdDocument& document)
{
    switch (document.m_layerRoad) {
    case CPsdDocument::LayerRoad::kAlways: return true;
    case CPsdDocument::LayerRoad::kNever: return false;
    default: return document.m_nHasRealMergedData == 0;
    }
}

int DrawFromLayers(CPsdDocument& document, FILE* stream, off_t nSectionStart, off_t nImageDataStart)
{
    const PsdHeader& header = document.m_header;
    SampleGeometry geometry;
    if (!CompositorDraws(header) || !SampleGeometry::FromHeader(header, geometry) ||
        !render::CanShowPicture(document.DescribeSamples(render::SampleLayout::kInterleaved)) ||
        !HoldsImageData(stream, nImageDataStart, geometry, header.nHeight))
        return kNotDrawnFromLayers;
    if (fseeko(stream, nSectionStart, SEEK_SET) != 0)
        return kNotDrawnFromLayers;
    ParsedLayers parsed;
    // What the reader keeps is claimed as the whole load: the display bitmap
    // the road will make is counted with it.
    const LayerMemoryCheck within = [&document](std::uint64_t nBytes) {
        return WithinMemoryLimit(document, nBytes, true);
    };
    switch (ReadLayerSection(stream, false, parsed, within)) {
    case LayerSectionRead::kOk: break;
    case LayerSectionRead::kOverMemoryLimit: return LoadResult::kImageDataFailed;
    default: return kNotDrawnFromLayers;
    }
    if (parsed.layers.empty() || !ChannelsCanFillTheirPlanes(parsed, header.nDepth))
        return kNotDrawnFromLayers;

    std::uint64_t patternBytes = 0;
    if (!GivePatterns(document, parsed, header.nColorMode, patternBytes))
        return LoadResult::kImageDataFailed;
    LayerStack stack;
    stack.nColorMode = header.nColorMode;
    stack.nDepth = header.nDepth;
    stack.nWidth = header.nWidth;
    stack.nHeight = header.nHeight;
    stack.layers = std::move(parsed.layers);
    std::uint64_t largestStored = 0;
    for (const std::vector<ChannelData>& channels : parsed.channelData) {
        for (const ChannelData& channel : channels)
            largestStored = std::max(largestStored, channel.nLength);
    }
    const std::vector<std::vector<ChannelData>>& channelData = parsed.channelData;
    stack.readChannel = [&](std::size_t nLayer, std::size_t nChannel, std::uint8_t* pDest, std::uint64_t nBytes) {
        if (nLayer >= stack.layers.size() || nChannel >= stack.layers[nLayer].channels.size())
            return false;
        const LayerRecord& layer = stack.layers[nLayer];
        const LayerRect& rect = ChannelRect(layer, layer.channels[nChannel].nId);
        const std::int64_t width = Extent(rect.nLeft, rect.nRight);
        const std::int64_t height = Extent(rect.nTop, rect.nBottom);
        if (static_cast<std::uint64_t>(width * height * (header.nDepth / 8)) != nBytes)
            return false;
        return DecodeLayerChannel(stream, channelData[nLayer][nChannel],
                                  PlaneShape{width, height, header.nDepth, false}, pDest) == ChannelDecode::kOk;
    };

    std::int32_t horizontal = 0;
    std::int32_t vertical = 0;
    PixelsPerMetre(document, horizontal, vertical);
    const std::optional<render::CRowConverter> rows =
        render::CRowConverter::Prepare(document.DescribeSamples(render::SampleLayout::kInterleaved));
    if (!rows)
        return kNotDrawnFromLayers;
    CBandConverter converter(header, geometry, render::ChannelsShown(header.nColorMode));
    // The picture goes to the caller's sink, when there is one, as the
    // image data's would.
    pixels::CRowSink* sink = TakingSink(document);
    const std::uint64_t pictureBytes =
        PictureBytes(document) +
        (sink != nullptr ? CBandTarget::SinkBandBytes(header.nWidth, converter.PieceRows(), 1) : 0);
    // Besides what the compositor holds: the picture, a band in the
    // conversion's layout and the stored bytes of the largest channel.
    const std::uint64_t ownBytes = pictureBytes + converter.BandBytes(header.nHeight) + largestStored + patternBytes +
                                   DecoderWorkingBytes(0, 0, 0);
    std::unique_ptr<CBandTarget> target;
    bool targetFailed = false;
    const CompositeOutcome outcome = CompositeLayers(
        stack, [&](std::uint64_t nPeakBytes) { return WithinMemoryLimit(document, nPeakBytes + ownBytes, true); },
        [&](const std::uint8_t* pSamples, std::int32_t nFirstRow, std::int32_t nRows) {
            if (!target && !targetFailed) {
                if (sink != nullptr) {
                    document.m_hBitmap.reset();
                    target = std::make_unique<CBandTarget>(*rows, *sink, header.nWidth, converter.PieceRows(), 1);
                    targetFailed =
                        !target->Ready() || !sink->Begin({header.nWidth, header.nHeight, horizontal, vertical});
                } else {
                    document.CreateDisplayBitmapToCover(header.nWidth, header.nHeight, horizontal, vertical);
                    if (document.m_hBitmap != nullptr)
                        target = std::make_unique<CBandTarget>(*rows, *document.m_hBitmap);
                    targetFailed = document.m_hBitmap == nullptr;
                }
            }
            if (!targetFailed && !converter.Convert(*target, pSamples, nFirstRow, nRows))
                targetFailed = true;
        });
    switch (outcome) {
    case CompositeOutcome::kDrawn:
        if (targetFailed || !target)
            return LoadResult::kNoDisplayBitmap;
        if (converter.RowsDone() != header.nHeight)
            return kNotDrawnFromLayers;
        document.m_bBuiltFromLayers = true;
        document.m_decodeReport = {DecodeReport::Route::kLayers, 1, false};
        return LoadResult::kOk;
    case CompositeOutcome::kOverMemoryLimit: return LoadResult::kImageDataFailed;
    default: return kNotDrawnFromLayers;
    }
}
