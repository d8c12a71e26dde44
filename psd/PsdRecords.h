// The records the reader fills from a PSD file. Every number is stored in a
// field of the width the file declares; 16-bit fields are signed. -1 means
// that nothing has been read into a field yet.
#pragma once

#include "render/ColorModes.h"

#include <cstdint>
#include <string>

// Compression codes of the image data section.
namespace Compression {

constexpr std::int16_t kRaw = 0;
constexpr std::int16_t kRunLength = 1; // PackBits, row byte counts first
constexpr std::int16_t kZip = 2;       // without prediction
constexpr std::int16_t kZipPrediction = 3;

} // namespace Compression

struct PsdHeader {
    std::int16_t nChannels = -1;
    std::int32_t nHeight = -1;
    std::int32_t nWidth = -1;
    std::int16_t nDepth = -1;
    std::int16_t nColorMode = -1;
};

struct ColorModeData {
    std::int32_t nLength = -1;
    std::uint8_t* pData = nullptr; // owned; null unless nLength is above 0
};

// Resource 1005.
struct ResolutionInfo {
    std::int16_t nHRes = -1;
    std::int32_t nHResFractionAndUnit = -1;
    std::int16_t nWidthUnit = -1;
    std::int16_t nVRes = -1;
    std::int32_t nVResFractionAndUnit = -1;
    std::int16_t nHeightUnit = -1;
};

// Resource 1000.
struct LegacyImageInfo {
    std::int16_t nChannels = -1;
    std::int16_t nRows = -1;
    std::int16_t nColumns = -1;
    std::int16_t nDepth = -1;
    std::int16_t nMode = -1;
};

// Resource 1007, first alpha channel.
struct DisplayInfo {
    std::int16_t nColorSpace = -1;
    std::int16_t nColor[4] = {0, 0, 0, 0};
    std::int16_t nOpacity = -1;
    bool bProtected = false;
    std::uint8_t nPadding = 48;
};

// Resources 1033 and 1036.
struct ThumbnailInfo {
    std::int32_t nFormat = -1;
    std::int32_t nWidth = -1;
    std::int32_t nHeight = -1;
    std::int32_t nWidthBytes = -1;
    std::int32_t nTotalSize = -1;
    std::int32_t nCompressedSize = -1;
    std::int16_t nBitsPerPixel = -1;
    std::int16_t nPlanes = -1;
};

// The image resource block being parsed.
struct ImageResourceBlock {
    std::int32_t nSectionLength = -1;
    std::uint8_t chSignature[4] = {0, 0, 0, 0};
    std::int16_t nId = -1;
    std::string strName;
    std::int32_t nSize = -1; // the data size, rounded up to even

    void Reset();
};
