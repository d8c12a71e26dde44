// The 26-byte file header: signature, version, reserved bytes, then the
// picture's channel count, size, depth and colour mode.
#include "psd/BigEndian.h"
#include "psd/PsdDocument.h"

#include <cstring>

namespace {

constexpr std::size_t kHeaderSize = 26;

} // namespace

bool CPsdDocument::ReadHeader(FILE* stream, PsdHeader& header)
{
    std::uint8_t bytes[kHeaderSize];
    if (std::fread(bytes, kHeaderSize, 1, stream) != 1)
        return false;
    if (std::memcmp(bytes, "8BPS", 4) != 0)
        return false;
    if (const int version = BigEndian::ToUInt16(bytes + 4); version != 1) {
        m_loadFailure.nVersion = version; // for the message: 2 is the large document format
        return false;
    }
    for (std::size_t i = 6; i < 12; ++i) {
        if (bytes[i] != 0)
            return false;
    }

    // The record changes only for a header that passed every check, so a
    // refused file leaves the previous file's header in place. Whether the
    // picture can be shown is decided by the later stages.
    PsdHeader parsed;
    parsed.nChannels = BigEndian::ToInt16(bytes + 12);
    parsed.nHeight = BigEndian::ToInt32(bytes + 14);
    parsed.nWidth = BigEndian::ToInt32(bytes + 18);
    parsed.nDepth = BigEndian::ToInt16(bytes + 22);
    parsed.nColorMode = BigEndian::ToInt16(bytes + 24);
    header = parsed;
    return true;
}
