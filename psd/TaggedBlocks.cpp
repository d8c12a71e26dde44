// The tagged blocks inside a layer record that change how the layer is
// drawn: group dividers, fill opacity, vector masks, fill layers, and the
// Unicode name for messages. Other blocks are stepped over.
#include "platform/core/crt.h"
#include "psd/LayerParts.h"

#include <cstring>

namespace {

constexpr std::size_t kPathRecordBytes = 26;

PathPoint ReadPathPoint(CSpanReader& reader)
{
    PathPoint point;
    point.nY = reader.I32();
    point.nX = reader.I32();
    return point;
}

// Path record selectors.
enum : std::uint16_t {
    kClosedLength = 0,
    kClosedLinkedKnot = 1,
    kClosedUnlinkedKnot = 2,
    kOpenLength = 3,
    kOpenLinkedKnot = 4,
    kOpenUnlinkedKnot = 5,
    kInitialFillRule = 8,
};

// The version, the flags, then records of 26 bytes: a length record opens
// each subpath, its knots follow.
void ReadVectorMask(CSpanReader& reader, VectorMask& mask)
{
    mask = VectorMask{};
    reader.U32(); // version 3
    const std::uint32_t flags = reader.U32();
    if (reader.Failed())
        return;
    mask.bPresent = true;
    mask.bInverted = (flags & 1) != 0;
    mask.bDisabled = (flags & 4) != 0;
    while (reader.Left() >= kPathRecordBytes) {
        CSpanReader record = reader.Take(kPathRecordBytes);
        const std::uint16_t selector = record.U16();
        switch (selector) {
        case kClosedLength:
        case kOpenLength: {
            VectorSubpath subpath;
            subpath.bClosed = selector == kClosedLength;
            record.U16(); // the knot count: the knots that follow are counted as they come
            subpath.nOperation = record.I16();
            mask.subpaths.push_back(subpath);
            break;
        }
        case kClosedLinkedKnot:
        case kClosedUnlinkedKnot:
        case kOpenLinkedKnot:
        case kOpenUnlinkedKnot: {
            // A knot before any length record opens a subpath of its own.
            if (mask.subpaths.empty()) {
                mask.subpaths.emplace_back();
                mask.subpaths.back().bClosed = selector <= kClosedUnlinkedKnot;
            }
            PathKnot knot;
            knot.before = ReadPathPoint(record);
            knot.anchor = ReadPathPoint(record);
            knot.after = ReadPathPoint(record);
            mask.subpaths.back().knots.push_back(knot);
            break;
        }
        case kInitialFillRule: mask.bInitialFillAll = record.U16() != 0; break;
        default: break; // fill rule and clipboard records change nothing drawn
        }
    }
}

// A group's record carries the group's blend mode in its divider block.
void ReadDivider(CSpanReader& reader, LayerRecord& record)
{
    const std::int32_t type = reader.I32();
    if (type >= LayerSection::kLayer && type <= LayerSection::kBoundingDivider)
        record.nSection = type;
    if (reader.Left() >= 8) {
        char signature[4];
        reader.Key(signature);
        reader.Bytes(record.blendMode.data(), record.blendMode.size());
    }
}

// The Unicode name, as UTF-8 for messages; a name that does not convert
// leaves the Pascal name in place.
void ReadUnicodeName(CSpanReader& reader, std::string& name)
{
    std::u16string text;
    if (!reader.Utf16(text))
        return;
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    std::string converted;
    if (platform::Utf16ToUtf8(text, converted))
        name = converted;
}

void ReadBlock(const std::string& key, CSpanReader& data, LayerRecord& record, std::string& patternId)
{
    if (key == "lsct" || key == "lsdk")
        ReadDivider(data, record);
    else if (key == "iOpa")
        record.nFillOpacity = data.U8();
    else if (key == "luni")
        ReadUnicodeName(data, record.strName);
    else if (key == "vmsk" || key == "vsms")
        ReadVectorMask(data, record.vectorMask);
    else if (key == "SoCo" || key == "GdFl" || key == "PtFl")
        ReadFillLayer(key, data, record, patternId);
}

} // namespace

bool IsBlockSignature(const void* pBytes)
{
    return std::memcmp(pBytes, "8BIM", 4) == 0 || std::memcmp(pBytes, "8B64", 4) == 0;
}

bool HasWideLength(const char (&key)[4], bool bLargeDocument)
{
    static const char* const kWideKeys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                            "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
    if (!bLargeDocument)
        return false;
    for (const char* wide : kWideKeys) {
        if (std::memcmp(key, wide, 4) == 0)
            return true;
    }
    return false;
}

bool FindNextSignature(CSpanReader& reader)
{
    for (std::size_t pad = 0; pad < 4; ++pad) {
        if (reader.Left() < pad + 4)
            return false;
        if (IsBlockSignature(reader.Here() + pad))
            return reader.Skip(pad);
    }
    return false;
}

void ReadLayerTaggedBlocks(CSpanReader& reader, bool bLargeDocument, LayerRecord& record, std::string& patternId)
{
    while (FindNextSignature(reader)) {
        char signature[4];
        char key[4];
        reader.Key(signature);
        reader.Key(key);
        const std::uint64_t length = reader.Length(HasWideLength(key, bLargeDocument));
        if (reader.Failed() || length > reader.Left())
            return;
        CSpanReader data = reader.Take(length);
        ReadBlock(std::string(key, 4), data, record, patternId);
    }
}
