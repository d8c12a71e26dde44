// The colour mode data: the palette of indexed pictures, kept as it stands
// for every other mode.
#include "psd/BigEndian.h"
#include "psd/PsdDocument.h"
#include "psd/StreamSize.h"

#include <cstring>

bool CPsdDocument::ReadColorModeData(FILE* stream, ColorModeData& colorModeData)
{
    if (colorModeData.nLength > 0)
        delete[] colorModeData.pData;
    colorModeData.pData = nullptr;

    colorModeData.nLength = BigEndian::ReadLength(stream);
    if (colorModeData.nLength <= 0)
        return true;

    // A short file leaves the tail of the array at 254, which a palette cut
    // off by the end of the file needs. A longer section must be in the file
    // in full: a length that the file cannot back would have the array take
    // memory for bytes that are not there (a 100-byte file may claim 2 GiB).
    // Such a section is refused like an array that cannot be allocated: the
    // new length stays, the array stays null.
    if (colorModeData.nLength > kPaletteBytes && colorModeData.nLength > BytesLeftInStream(stream))
        return false;

    const auto nLength = static_cast<std::size_t>(colorModeData.nLength);
    colorModeData.pData = new std::uint8_t[nLength];
    std::memset(colorModeData.pData, 254, nLength);
    // Bytes the file does not supply keep 254, so the count is not needed.
    (void)std::fread(colorModeData.pData, 1, nLength, stream);
    return true;
}
