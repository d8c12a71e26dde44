// One layer record: bounds, channel list, blend mode, opacity, clipping and
// flags from the file, then the extra data (mask data, blending ranges, the
// Pascal name, tagged blocks), read whole into memory and parsed there.
#include "psd/LayerParts.h"

#include <vector>

namespace {

// A record holds at most 56 channels: the format's own limit.
constexpr std::uint16_t kMostLayerChannels = 56;

// Record flag bits: hidden, and bit 4 (the pixels do not make up the
// picture) valid when bit 3 says so.
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kIrrelevantBits = 0x18;

// Mask flag bits.
constexpr std::uint8_t kMaskRelative = 0x01;
constexpr std::uint8_t kMaskDisabled = 0x02;
constexpr std::uint8_t kMaskInvert = 0x04;
constexpr std::uint8_t kMaskHasParameters = 0x10;

void SetMaskFlags(LayerMask& mask, std::uint8_t flags)
{
    mask.bRelativeToLayer = (flags & kMaskRelative) != 0;
    mask.bDisabled = (flags & kMaskDisabled) != 0;
    mask.bInverted = (flags & kMaskInvert) != 0;
}

// The mask data: the user mask, its parameters when the flags say so, and
// the real user mask when the data is long enough to hold one.
void ReadMaskData(CSpanReader& reader, LayerRecord& record)
{
    if (reader.Left() < 18)
        return;
    LayerMask& mask = record.userMask;
    ReadBounds(reader, mask.bounds);
    mask.nDefaultColor = reader.U8();
    const std::uint8_t flags = reader.U8();
    SetMaskFlags(mask, flags);
    mask.bPresent = true;
    // Density and feather are stepped over: they are not drawn.
    if ((flags & kMaskHasParameters) != 0) {
        const std::uint8_t parameters = reader.U8();
        reader.Skip(((parameters & 0x01) != 0 ? 1 : 0) + ((parameters & 0x02) != 0 ? 8 : 0) +
                    ((parameters & 0x04) != 0 ? 1 : 0) + ((parameters & 0x08) != 0 ? 8 : 0));
    }
    // A data size of 20 ends in 2 bytes of padding; a longer one holds the
    // real user mask: flags, default colour, bounds.
    if (reader.Left() >= 18) {
        LayerMask& real = record.realUserMask;
        SetMaskFlags(real, reader.U8());
        real.nDefaultColor = reader.U8();
        ReadBounds(reader, real.bounds);
        real.bPresent = !reader.Failed();
    }
}

void ReadExtraData(CSpanReader& reader, bool bLargeDocument, LayerRecord& record, std::string& patternId)
{
    CSpanReader mask = reader.Take(reader.U32());
    ReadMaskData(mask, record);
    // The blending ranges are stepped over: the compositor does not draw
    // them.
    reader.Skip(reader.U32());
    // The name with its length byte is padded to a multiple of 4 bytes.
    const std::uint8_t nameLength = reader.U8();
    reader.Chars(record.strName, nameLength);
    reader.Skip((std::size_t{nameLength} + 4) / 4 * 4 - 1 - nameLength);
    if (!reader.Failed())
        ReadLayerTaggedBlocks(reader, bLargeDocument, record, patternId);
}

} // namespace

LayerSectionRead ReadLayerRecord(CFileStretch& stretch, bool bLargeDocument, LayerRecord& record,
                                 std::vector<ChannelData>& channelData, std::string& patternId,
                                 const LayerMemoryCheck& within)
{
    record = LayerRecord{};
    channelData.clear();
    patternId.clear();
    ReadBounds(stretch, record.bounds);
    const std::uint16_t channels = stretch.U16();
    if (stretch.Failed())
        return LayerSectionRead::kTruncated;
    if (channels > kMostLayerChannels)
        return LayerSectionRead::kMalformed;
    for (std::uint16_t i = 0; i < channels; ++i) {
        LayerChannel channel;
        channel.nId = stretch.I16();
        record.channels.push_back(channel);
        ChannelData data;
        data.nLength = stretch.Length(bLargeDocument);
        channelData.push_back(data);
    }
    char signature[4];
    stretch.Key(signature);
    stretch.Bytes(record.blendMode.data(), record.blendMode.size());
    record.nOpacity = stretch.U8();
    record.bClipped = stretch.U8() != 0;
    const std::uint8_t flags = stretch.U8();
    record.bVisible = (flags & kHidden) == 0;
    record.bIrrelevant = (flags & kIrrelevantBits) == kIrrelevantBits;
    stretch.U8(); // filler
    const std::uint32_t extraLength = stretch.U32();
    // Extra data past the layer info is cut off.
    if (stretch.Failed() || extraLength > stretch.Left())
        return LayerSectionRead::kTruncated;
    if (!Allows(within, extraLength))
        return LayerSectionRead::kOverMemoryLimit;
    std::vector<std::uint8_t> extra(extraLength);
    if (!stretch.Bytes(extra.data(), extra.size()))
        return LayerSectionRead::kTruncated;
    CSpanReader reader(extra.data(), extra.size());
    ReadExtraData(reader, bLargeDocument, record, patternId);
    return LayerSectionRead::kOk;
}
