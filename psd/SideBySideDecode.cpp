#include "psd/SideBySideDecode.h"

#include "psd/BigEndian.h"
#include "psd/ChannelBands.h"
#include "psd/LoadMemory.h"
#include "psd/PackBits.h"
#include "psd/StreamReader.h"

#include <algorithm>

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
    CStreamReader counts(stream, sectionStart);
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
    // The reader of the counts is gone before the channels' readers come.
    return CChannelBands::WorkingBytes(geometry.nChannels, std::min(kPieceBytes, geometry.nChannelBytes));
}

bool ReadPackedSideBySide(FILE* stream, off_t sectionStart, const SampleGeometry& geometry, std::int64_t nHeight,
                          BYTE* pBlock)
{
    std::vector<off_t> starts;
    if (!ChannelStarts(stream, sectionStart, geometry.nChannels, nHeight, starts))
        return false;
    const std::int64_t piece = std::min(kPieceBytes, geometry.nChannelBytes);
    CChannelBands bands(stream, starts, true, piece);
    for (std::int64_t first = 0; first < geometry.nChannelBytes; first += piece) {
        const std::int64_t count = std::min(piece, geometry.nChannelBytes - first);
        if (!bands.Next(count))
            return false;
        InterleavePieces(pBlock, geometry.nChannels, first, bands.Pieces(), count);
    }
    for (std::size_t c = 0; c < starts.size(); ++c) {
        if (!bands.RunEnded(c))
            return false;
        if (c + 1 < starts.size() && bands.Offset(c) != starts[c + 1])
            return false;
    }
    return true;
}

PackedLayout ScanPackedChannels(FILE* stream, off_t sectionStart, const SampleGeometry& geometry, std::int64_t nHeight,
                                std::vector<off_t>& starts)
{
    if (!ChannelStarts(stream, sectionStart, geometry.nChannels, nHeight, starts))
        return PackedLayout::kOther;
    CStreamReader reader(stream, starts.empty() ? sectionStart : starts.front());
    PackedLayout layout = PackedLayout::kSideBySide;
    for (const off_t start : starts) {
        // Decoding channel after channel begins each channel right behind
        // the runs of the one before, whatever the counts say.
        if (reader.Offset() != start)
            layout = PackedLayout::kOther;
        std::int64_t count = 0;
        while (count < geometry.nChannelBytes) {
            // The runs that lie whole in the reader's block, then one run
            // through the reader.
            const BYTE* bytes = nullptr;
            const std::size_t available = reader.Peek(bytes);
            const BYTE* const next = TakeBufferedRuns(bytes, bytes + available,
                                                      [&count, &geometry](const PackBitsProgress& run, const BYTE*) {
                                                          if (count >= geometry.nChannelBytes)
                                                              return false;
                                                          count += run.nLiteralLeft + run.nRepeatLeft;
                                                          return true;
                                                      });
            reader.Skip(static_cast<std::size_t>(next - bytes));
            if (count >= geometry.nChannelBytes)
                break;
            PackBitsProgress run;
            if (!ReadPackBitsRun(reader, run) || !reader.Take(nullptr, static_cast<std::size_t>(run.nLiteralLeft)))
                return PackedLayout::kTruncated;
            count += run.nLiteralLeft + run.nRepeatLeft;
        }
        if (count != geometry.nChannelBytes)
            layout = PackedLayout::kOther;
    }
    return layout;
}
