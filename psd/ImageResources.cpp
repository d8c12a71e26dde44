// The image resources: a walk over tagged blocks that keeps the values of
// the resources the viewer knows and steps over the others. The only check
// of the section is that the bytes consumed add up to its length.
#include "psd/BigEndian.h"
#include "psd/PsdDocument.h"

#include <cstring>
#include <limits>

void ImageResourceBlock::Reset()
{
    nSectionLength = -1;
    std::memset(chSignature, 0, sizeof chSignature);
    nId = -1;
    strName.clear();
    nSize = -1;
}

namespace {

// Resource ids the walk keeps.
enum : std::int16_t {
    kLegacyImageInfo = 1000,
    kResolutionInfo = 1005,
    kAlphaChannelNames = 1006,
    kDisplayInfo = 1007,
    kThumbnailOld = 1033,
    kRightsMarked = 1034,
    kThumbnail = 1036,
    kGlobalAngle = 1037,
    kColorCount = 1046,
    kTransparentIndex = 1047,
    kVersionInfo = 1057,
};

// Resource 1057 opens with a 4-byte version, then the byte that says whether
// the image data holds the real composite.
constexpr std::size_t kVersionInfoPeek = 5;

// Bytes of the fields read from each fixed-size resource.
constexpr std::int32_t kLegacyImageInfoSize = 10;
constexpr std::int32_t kResolutionInfoSize = 16;
constexpr std::int32_t kDisplayInfoSize = 14;
constexpr std::int32_t kThumbnailSize = 28;
constexpr std::int32_t kShortValueSize = 2;
constexpr std::int32_t kGlobalAngleSize = 4;

// Reads the section's fields, adding the bytes that each read delivered to
// the walk's count and noting when the stream ran out (a read that delivers
// less than asked for: the end of the file or a read error).
class CSectionReader {
public:
    CSectionReader(FILE* stream, std::int64_t& nCount) : m_stream(stream), m_nCount(nCount) {}

    std::size_t Bytes(void* pTarget, std::size_t nWanted)
    {
        const std::size_t nDelivered = std::fread(pTarget, 1, nWanted, m_stream);
        Count(nDelivered, nWanted);
        return nDelivered;
    }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Number(1)); }
    std::int16_t Int16() { return static_cast<std::int16_t>(Number(2)); }
    std::int32_t Int32() { return static_cast<std::int32_t>(Number(4)); }

    // A relative seek counts only when it succeeded; a failed one leaves the
    // stream where the platform left it.
    void Seek(std::int64_t nDistance)
    {
        if (nDistance != 0 && std::fseek(m_stream, static_cast<long>(nDistance), SEEK_CUR) == 0)
            m_nCount += nDistance;
    }

    bool Ended() const { return m_bEnded || std::feof(m_stream) != 0; }

    // Reads up to nWanted bytes and steps back over them, counting nothing:
    // a look into a block that the walk then skips as before.
    std::size_t Peek(std::uint8_t* pTarget, std::size_t nWanted)
    {
        const std::size_t nDelivered = std::fread(pTarget, 1, nWanted, m_stream);
        std::clearerr(m_stream);
        if (nDelivered > 0)
            std::fseek(m_stream, -static_cast<long>(nDelivered), SEEK_CUR);
        return nDelivered;
    }

private:
    std::uint32_t Number(std::size_t nWidth)
    {
        std::size_t nDelivered = 0;
        const std::uint32_t value = BigEndian::ReadNumber(m_stream, nWidth, nDelivered);
        Count(nDelivered, nWidth);
        return value;
    }
    void Count(std::size_t nDelivered, std::size_t nWanted)
    {
        m_nCount += static_cast<std::int64_t>(nDelivered);
        if (nDelivered < nWanted)
            m_bEnded = true;
    }

    FILE* m_stream;
    std::int64_t& m_nCount;
    bool m_bEnded = false;
};

// A name of n bytes: bytes a short file does not supply hold 254.
void ReadName(CSectionReader& reader, std::string& name, std::size_t nLength)
{
    name.assign(nLength, '\xFE');
    if (nLength > 0)
        reader.Bytes(name.data(), nLength);
}

// Reads the fields of a recognised resource into the document, each flag
// set before its fields; returns the size of the fields (for the names, the
// bytes they took). nDeclaredSize is the data size before rounding.
std::int64_t ReadResourceFields(CSectionReader& reader, std::int16_t nId, std::int32_t nDeclaredSize,
                                CPsdDocument& document, std::int64_t& nCount)
{
    switch (nId) {
    case kLegacyImageInfo: {
        document.m_bLegacyInfoLoaded = true;
        LegacyImageInfo& info = document.m_legacyInfo;
        info.nChannels = reader.Int16();
        info.nRows = reader.Int16();
        info.nColumns = reader.Int16();
        info.nDepth = reader.Int16();
        info.nMode = reader.Int16();
        return kLegacyImageInfoSize;
    }
    case kResolutionInfo: {
        document.m_bResolutionInfoLoaded = true;
        ResolutionInfo& resolution = document.m_resolution;
        resolution.nHRes = reader.Int16();
        resolution.nHResFractionAndUnit = reader.Int32();
        resolution.nWidthUnit = reader.Int16();
        resolution.nVRes = reader.Int16();
        resolution.nVResFractionAndUnit = reader.Int32();
        resolution.nHeightUnit = reader.Int16();
        return kResolutionInfoSize;
    }
    case kAlphaChannelNames: {
        // Length-prefixed names until the declared size is used up or the
        // file ends; a later 1006 block replaces the names of an earlier one.
        document.m_alphaChannelNames.clear();
        const std::int64_t nStart = nCount;
        std::string name;
        while (nCount - nStart < nDeclaredSize) {
            std::uint8_t nLength = 0;
            if (reader.Bytes(&nLength, 1) == 0)
                break;
            ReadName(reader, name, nLength);
            document.m_alphaChannelNames.push_back(name);
        }
        return nCount - nStart;
    }
    case kDisplayInfo: {
        // One entry per alpha channel; the first is kept.
        document.m_bDisplayInfoLoaded = true;
        DisplayInfo& info = document.m_displayInfo;
        info.nColorSpace = reader.Int16();
        for (std::int16_t& component : info.nColor)
            component = reader.Int16();
        info.nOpacity = reader.Int16();
        info.bProtected = reader.Byte() == 1;
        info.nPadding = reader.Byte();
        return kDisplayInfoSize;
    }
    case kThumbnailOld:
    case kThumbnail: {
        // The picture behind the thumbnail's header is not read.
        document.m_bThumbnailLoaded = true;
        ThumbnailInfo& thumbnail = document.m_thumbnail;
        thumbnail.nFormat = reader.Int32();
        thumbnail.nWidth = reader.Int32();
        thumbnail.nHeight = reader.Int32();
        thumbnail.nWidthBytes = reader.Int32();
        thumbnail.nTotalSize = reader.Int32();
        thumbnail.nCompressedSize = reader.Int32();
        thumbnail.nBitsPerPixel = reader.Int16();
        thumbnail.nPlanes = reader.Int16();
        return kThumbnailSize;
    }
    case kRightsMarked: {
        std::uint8_t bytes[2] = {0, 0};
        reader.Bytes(bytes, sizeof bytes);
        document.m_bRightsMarked = bytes[0] == 1;
        return kShortValueSize;
    }
    case kGlobalAngle: document.m_nGlobalAngle = reader.Int32(); return kGlobalAngleSize;
    case kColorCount: document.m_nColorCount = reader.Int16(); return kShortValueSize;
    case kTransparentIndex: document.m_nTransparentIndex = reader.Int16(); return kShortValueSize;
    default: return -1;
    }
}

bool IsRecognised(std::int16_t nId)
{
    switch (nId) {
    case kLegacyImageInfo:
    case kResolutionInfo:
    case kAlphaChannelNames:
    case kDisplayInfo:
    case kThumbnailOld:
    case kRightsMarked:
    case kThumbnail:
    case kGlobalAngle:
    case kColorCount:
    case kTransparentIndex: return true;
    default: return false;
    }
}

// The rest of a block whose signature matched: id, padded name, data size,
// then the data, read or skipped.
void ReadBlock(CSectionReader& reader, ImageResourceBlock& block, CPsdDocument& document, std::int64_t& nCount)
{
    block.nId = reader.Int16();
    const std::uint8_t nNameLength = reader.Byte();
    ReadName(reader, block.strName, nNameLength);
    // Length byte, name and pad make an even number of bytes.
    if (nNameLength % 2 == 0) {
        std::uint8_t pad = 0;
        reader.Bytes(&pad, 1);
    }

    const std::int32_t nDeclaredSize = reader.Int32();
    // Data of odd size is followed by a pad byte. The largest odd size has
    // no even neighbour in the field; it overruns every section either way.
    std::int32_t nSize = nDeclaredSize;
    if (nSize % 2 != 0 && nSize != std::numeric_limits<std::int32_t>::max())
        ++nSize;
    block.nSize = nSize;
    if (nSize <= 0)
        return;

    if (!IsRecognised(block.nId)) {
        // The version information is looked into, not read: the walk counts
        // and skips it as any block it does not keep.
        std::uint8_t version[kVersionInfoPeek];
        if (block.nId == kVersionInfo && nDeclaredSize >= static_cast<std::int32_t>(kVersionInfoPeek) &&
            reader.Peek(version, sizeof version) == sizeof version)
            document.m_nHasRealMergedData = version[4];
        reader.Seek(nSize);
        return;
    }
    // Data shorter than the fields (a short thumbnail) makes the closing
    // seek a step back.
    const std::int64_t nFieldsSize = ReadResourceFields(reader, block.nId, nDeclaredSize, document, nCount);
    reader.Seek(nSize - nFieldsSize);
}

} // namespace

bool CPsdDocument::ReadImageResources(FILE* stream, ImageResourceBlock& block)
{
    // Whether the composite is real is this file's answer alone.
    m_nHasRealMergedData = -1;
    std::size_t nDelivered = 0;
    const auto nSectionLength = static_cast<std::int32_t>(BigEndian::ReadNumber(stream, 4, nDelivered));
    block.nSectionLength = nSectionLength;
    // 64 bits: skips of up to 2 GiB each are added before the loop test.
    std::int64_t nCount = 0;
    CSectionReader reader(stream, nCount);
    if (nDelivered < 4 || std::feof(stream) != 0)
        return nCount == nSectionLength;

    while (nCount < nSectionLength) {
        block.Reset();
        reader.Bytes(block.chSignature, sizeof block.chSignature);
        // After a bad signature the next pass takes the following 4 bytes.
        if (std::memcmp(block.chSignature, "8BIM", 4) == 0)
            ReadBlock(reader, block, *this, nCount);
        if (reader.Ended())
            break;
    }
    return nCount == nSectionLength;
}
