// The walk over the layer and mask information section.
#include "psd/LayerSectionReader.h"

#include "psd/LayerParts.h"
#include "psd/Patterns.h"
#include "psd/StreamSize.h"

#include <cstring>

namespace {

// The fewest bytes a layer record takes: bounds, channel count, blend mode,
// opacity, clipping, flags, filler and extra data length.
constexpr std::uint64_t kFewestRecordBytes = 34;
constexpr std::uint64_t kGlobalMaskFields = 13;

// The layer info: the count, the records, then every channel's data in
// record order, each channel's length telling where the next one starts.
LayerSectionRead ReadLayerInfo(CFileStretch info, bool bLargeDocument, ParsedLayers& parsed,
                               const LayerMemoryCheck& within)
{
    const std::int16_t count = info.I16();
    if (info.Failed())
        return LayerSectionRead::kTruncated;
    const std::uint64_t layers = count < 0 ? -std::int32_t{count} : count;
    if (layers * kFewestRecordBytes > info.Left())
        return LayerSectionRead::kTruncated;
    // Counted before the records are made: at most 32767 of them.
    if (!Allows(within, layers * sizeof(LayerRecord)))
        return LayerSectionRead::kOverMemoryLimit;
    std::vector<LayerRecord> records(layers);
    std::vector<std::vector<ChannelData>> channelData(layers);
    std::vector<std::string> patternIds(layers);
    for (std::size_t i = 0; i < layers; ++i) {
        const LayerSectionRead read =
            ReadLayerRecord(info, bLargeDocument, records[i], channelData[i], patternIds[i], within);
        if (read != LayerSectionRead::kOk)
            return read;
    }
    for (std::vector<ChannelData>& channels : channelData) {
        for (ChannelData& channel : channels) {
            if (channel.nLength > info.Left())
                return LayerSectionRead::kTruncated;
            channel.nOffset = info.Position();
            info.Skip(channel.nLength);
        }
    }
    parsed.layers = std::move(records);
    parsed.channelData = std::move(channelData);
    parsed.patternIds = std::move(patternIds);
    parsed.bMergedAlphaFirst = count < 0;
    return LayerSectionRead::kOk;
}

void ReadGlobalMask(CFileStretch mask, GlobalLayerMask& global)
{
    global = GlobalLayerMask{};
    if (mask.Left() < kGlobalMaskFields)
        return;
    global.nColorSpace = mask.I16();
    for (std::uint16_t& component : global.nComponents)
        component = mask.U16();
    global.nOpacity = mask.U16();
    global.nKind = mask.U8();
    global.bPresent = !mask.Failed();
}

// The additional information: the one place where the layers of a 16- or
// 32-bit document are, when the layer info itself is empty. Block lengths
// may or may not be padded, so the walk looks for the next signature.
LayerSectionRead ReadAdditionalInfo(CFileStretch& stretch, bool bLargeDocument, ParsedLayers& parsed,
                                    const LayerMemoryCheck& within)
{
    std::uint64_t patternBytes = 0;
    while (stretch.Left() >= 12) {
        char signature[4];
        stretch.Key(signature);
        if (!IsBlockSignature(signature)) {
            // Step back to try the next two-byte boundary, once past a pad.
            CFileStretch retry(stretch.Stream(), stretch.Position() - 2, stretch.End());
            stretch = retry;
            continue;
        }
        char key[4];
        stretch.Key(key);
        const std::uint64_t length = stretch.Length(HasWideLength(key, bLargeDocument));
        if (stretch.Failed() || length > stretch.Left())
            return stretch.Failed() ? LayerSectionRead::kOk : LayerSectionRead::kTruncated;
        CFileStretch data = stretch.Take(length);
        const bool layerInfo =
            std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Lr32", 4) == 0 || std::memcmp(key, "Layr", 4) == 0;
        const bool patterns =
            std::memcmp(key, "Patt", 4) == 0 || std::memcmp(key, "Pat2", 4) == 0 || std::memcmp(key, "Pat3", 4) == 0;
        if (patterns && Allows(within, patternBytes + length)) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
            if (data.Bytes(bytes.data(), bytes.size())) {
                CSpanReader reader(bytes.data(), bytes.size());
                ReadPatterns(reader, parsed.patterns, patternBytes, within);
            }
        }
        if (layerInfo && parsed.layers.empty() && length > 0) {
            const LayerSectionRead read = ReadLayerInfo(data, bLargeDocument, parsed, within);
            if (read != LayerSectionRead::kOk)
                return read;
        }
    }
    return LayerSectionRead::kOk;
}

} // namespace

LayerSectionRead ReadLayerSection(FILE* stream, bool bLargeDocument, ParsedLayers& parsed,
                                  const LayerMemoryCheck& within)
{
    parsed = ParsedLayers{};
    const off_t start = ftello(stream);
    const std::int64_t fileLeft = BytesLeftInStream(stream);
    if (start < 0 || fileLeft < 0)
        return LayerSectionRead::kTruncated;
    CFileStretch file(stream, start, start + static_cast<off_t>(fileLeft));
    const std::uint64_t sectionLength = file.Length(bLargeDocument);
    if (file.Failed() || sectionLength > file.Left())
        return LayerSectionRead::kTruncated;
    CFileStretch whole = file.Take(sectionLength);
    if (whole.Left() == 0)
        return LayerSectionRead::kOk;

    const std::uint64_t infoLength = whole.Length(bLargeDocument);
    if (whole.Failed() || infoLength > whole.Left())
        return LayerSectionRead::kTruncated;
    if (infoLength > 0) {
        const LayerSectionRead read = ReadLayerInfo(whole.Take(infoLength), bLargeDocument, parsed, within);
        if (read != LayerSectionRead::kOk)
            return read;
    }
    if (whole.Left() < 4)
        return LayerSectionRead::kOk;
    const std::uint32_t maskLength = whole.U32();
    if (maskLength > whole.Left())
        return LayerSectionRead::kTruncated;
    ReadGlobalMask(whole.Take(maskLength), parsed.globalMask);
    return ReadAdditionalInfo(whole, bLargeDocument, parsed, within);
}
