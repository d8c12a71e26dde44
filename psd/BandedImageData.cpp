#include "psd/BandedImageData.h"

#include "psd/BigEndian.h"
#include "psd/ChannelBands.h"
#include "psd/PackBits.h"
#include "psd/StreamReader.h"

#include <algorithm>

namespace {

constexpr std::int64_t kMostChannels = 8;

// Bytes of one channel in a band: a band of every channel and the bitmap's
// rows it becomes stay well inside the cache.
constexpr std::int64_t kBandBytes = 32 * 1024;

std::int64_t BandRows(std::int32_t nWidth)
{
    return std::max<std::int64_t>(1, kBandBytes / std::max<std::int32_t>(nWidth, 1));
}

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

// Passes over no-op run headers (128) in the reader up to offset end.
void SkipNoOpHeaders(CStreamReader& reader, off_t end)
{
    while (reader.Offset() < end) {
        const BYTE* bytes = nullptr;
        if (reader.Peek(bytes) == 0 || bytes[0] != kNoOpHeader)
            return;
        reader.Skip(1);
    }
}

} // namespace

bool ConvertsInBands(const SampleGeometry& geometry)
{
    return geometry.nBytesPerSample == 1 && geometry.nChannels >= 1 && geometry.nChannels <= kMostChannels &&
           geometry.nChannelBytes > 0;
}

std::uint64_t BandedWorkingBytes(const SampleGeometry& geometry, std::int32_t nWidth)
{
    // The channels' readers and bands; the scan of the run headers before
    // them reads with one reader at a time.
    return CChannelBands::WorkingBytes(geometry.nChannels, BandRows(nWidth) * nWidth);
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
        // the runs of the one before, whatever the counts say, and passes
        // over the no-op headers there as over any other: some writers end
        // every row with one.
        SkipNoOpHeaders(reader, start);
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

bool ConvertInBands(const render::CRowConverter& converter, HBITMAP hBitmap, FILE* stream,
                    const std::vector<off_t>& starts, bool bPacked, std::int32_t nWidth, std::int32_t nHeight)
{
    const std::int64_t bandRows = BandRows(nWidth);
    CChannelBands bands(stream, starts, bPacked, bandRows * nWidth);
    for (std::int64_t first = 0; first < nHeight; first += bandRows) {
        const auto rows = static_cast<std::int32_t>(std::min<std::int64_t>(bandRows, nHeight - first));
        if (!bands.Next(static_cast<std::int64_t>(rows) * nWidth))
            return false;
        converter.ConvertRows(hBitmap, bands.Pieces(), static_cast<std::int32_t>(first), rows);
    }
    return true;
}
