#include "psd/SideBySideDecode.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/types.h>

#include "psd/BigEndian.h"
#include "psd/LoadMemory.h"
#include "psd/PackBits.h"
#include "psd/StreamReader.h"

namespace {

constexpr std::int64_t kMostChannels = 8;

// Bytes of one channel decoded in one round.
constexpr std::int64_t kPieceBytes = 32 * 1024;

// Where each channel's packed rows start: behind the row byte counts, each
// channel behind the rows of the channels before it. False when the stream
// ends inside the counts.
bool ChannelStarts(FILE* stream, off_t sectionStart, std::int64_t nChannels, std::int64_t nHeight,
                   std::vector<off_t>& starts)
{
    CStreamReader counts(stream);
    off_t offset = sectionStart + static_cast<off_t>(nChannels * nHeight * 2);
    starts.assign(static_cast<std::size_t>(nChannels), 0);
    for (off_t& start : starts) {
        start = offset;
        for (std::int64_t row = 0; row < nHeight; ++row) {
            BYTE count[2] = {0, 0};
            if (!counts.ReadByte(count[0]) || !counts.ReadByte(count[1]))
                return false;
            offset += BigEndian::ToUInt16(count);
        }
    }
    return true;
}

} // namespace

bool ReadsSideBySide(const SampleGeometry& geometry)
{
    return geometry.nBytesPerSample == 1 && geometry.nChannels > 1 && geometry.nChannels <= kMostChannels &&
           geometry.nChannelBytes > 0;
}

std::uint64_t SideBySideWorkingBytes(const SampleGeometry& geometry)
{
    return DecoderWorkingBytes(geometry.nChannels + 1, geometry.nChannels, std::min(kPieceBytes, geometry.nChannelBytes));
}

bool ReadPackedSideBySide(FILE* stream, off_t sectionStart, const SampleGeometry& geometry, std::int64_t nHeight,
                          BYTE* pBlock)
{
    std::vector<off_t> starts;
    if (!ChannelStarts(stream, sectionStart, geometry.nChannels, nHeight, starts))
        return false;
    const auto channels = starts.size();
    std::vector<std::unique_ptr<CStreamReader>> readers;
    readers.reserve(channels);
    for (const off_t start : starts)
        readers.push_back(std::make_unique<CStreamReader>(stream, start));
    std::vector<PackBitsProgress> progress(channels);

    const std::int64_t piece = std::min(kPieceBytes, geometry.nChannelBytes);
    std::vector<BYTE> pieces(channels * static_cast<std::size_t>(piece));
    std::vector<BYTE*> pieceStarts(channels);
    for (std::size_t c = 0; c < channels; ++c)
        pieceStarts[c] = pieces.data() + c * static_cast<std::size_t>(piece);

    for (std::int64_t first = 0; first < geometry.nChannelBytes; first += piece) {
        const std::int64_t count = std::min(piece, geometry.nChannelBytes - first);
        for (std::size_t c = 0; c < channels; ++c)
            if (!DecodePackBitsPart(*readers[c], progress[c], pieceStarts[c], count))
                return false;
        InterleavePieces(pBlock, geometry.nChannels, first, pieceStarts.data(), count);
    }
    for (std::size_t c = 0; c < channels; ++c) {
        if (progress[c].nLiteralLeft != 0 || progress[c].nRepeatLeft != 0)
            return false;
        if (c + 1 < channels && readers[c]->Offset() != starts[c + 1])
            return false;
    }
    return true;
}
