// Each pattern: its length, version, mode, size, name and id, a palette for
// indexed ones, then its pixels as a virtual memory array list: a rectangle
// and a channel count, then an array per channel and two more (a user mask
// and a sheet mask), each stored as a layer channel is.
#include "psd/Patterns.h"

#include "psd/LayerChannels.h"
#include "psd/LayerParts.h"

namespace {

// Bytes of an array's header behind its length: depth, rectangle, depth
// again, compression.
constexpr std::uint64_t kArrayHeaderBytes = 23;
constexpr std::uint32_t kMostPatternChannels = 56;

// One virtual memory array: a plane of shape's size, whose depth the array
// gives (into shape.nDepth). heldBytes counts every pattern's pixels.
bool ReadArray(CSpanReader& reader, PlaneShape& shape, std::vector<std::uint8_t>& plane, std::uint64_t& heldBytes,
               const LayerMemoryCheck& within)
{
    const std::int64_t width = shape.nWidth;
    const std::int64_t height = shape.nHeight;
    CSpanReader array = reader.Take(reader.U32());
    if (array.Failed() || array.Left() < kArrayHeaderBytes)
        return false;
    array.U32(); // the depth, given again below
    LayerRect rect;
    ReadBounds(array, rect);
    const std::int16_t depth = array.I16();
    shape.nDepth = depth;
    const std::int16_t compression = array.U8();
    if (std::int64_t{rect.nBottom} - rect.nTop != height || std::int64_t{rect.nRight} - rect.nLeft != width ||
        (depth != 8 && depth != 16))
        return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(width * height * (depth / 8));
    // Every pattern's pixels are held until the drawing ends.
    if (!Allows(within, heldBytes + bytes))
        return false;
    heldBytes += bytes;
    plane.assign(static_cast<std::size_t>(bytes), 0);
    return DecodeStoredChannel(compression, array.Here(), array.Left(), shape, plane.data()) == ChannelDecode::kOk;
}

bool ReadPattern(CSpanReader& reader, StoredPattern& pattern, std::uint64_t& heldBytes, const LayerMemoryCheck& within)
{
    if (reader.U32() != 1)
        return false;
    pattern.nMode = static_cast<std::int16_t>(reader.U32());
    reader.U16(); // height and width, given again by the pixels' rectangle
    reader.U16();
    const std::uint32_t nameLength = reader.U32();
    if (!reader.Skip(std::uint64_t{nameLength} * 2))
        return false;
    if (!reader.Chars(pattern.strId, reader.U8()))
        return false;
    if (pattern.nMode == 2)
        reader.Skip(256 * 3);

    // The virtual memory array list.
    if (reader.U32() != 3)
        return false;
    CSpanReader list = reader.Take(reader.U32());
    LayerRect rect;
    ReadBounds(list, rect);
    const std::uint32_t channels = list.U32();
    const std::int64_t width = std::int64_t{rect.nRight} - rect.nLeft;
    const std::int64_t height = std::int64_t{rect.nBottom} - rect.nTop;
    if (list.Failed() || width <= 0 || height <= 0 || channels > kMostPatternChannels)
        return false;
    PatternFill& fill = pattern.fill;
    fill.nWidth = static_cast<std::int32_t>(width);
    fill.nHeight = static_cast<std::int32_t>(height);
    // The colour channels, then the user mask, which is the transparency.
    for (std::uint32_t c = 0; c < channels + 1 && list.Left() >= 4; ++c) {
        if (list.U32() == 0)
            continue;
        std::vector<std::uint8_t> plane;
        PlaneShape shape{width, height, fill.nDepth, false};
        if (!ReadArray(list, shape, plane, heldBytes, within))
            return false;
        fill.nDepth = shape.nDepth;
        if (c < channels)
            fill.colorPlanes.push_back(std::move(plane));
        else
            fill.alphaPlane = std::move(plane);
    }
    fill.bHasPixels = fill.colorPlanes.size() == channels;
    return fill.bHasPixels;
}

} // namespace

void ReadPatterns(CSpanReader& block, std::vector<StoredPattern>& patterns, std::uint64_t& heldBytes,
                  const LayerMemoryCheck& within)
{
    while (block.Left() >= 4) {
        const std::uint32_t length = block.U32();
        CSpanReader data = block.Take(length);
        if (data.Failed())
            return;
        // Each pattern is padded to a multiple of 4 bytes.
        block.Skip(std::min<std::uint64_t>((4 - length % 4) % 4, block.Left()));
        StoredPattern pattern;
        if (ReadPattern(data, pattern, heldBytes, within))
            patterns.push_back(std::move(pattern));
    }
}
