#include "psd/RowBands.h"

#include "pixels/WorkPool.h"
#include "psd/BigEndian.h"
#include "psd/PackBits.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

constexpr std::int64_t kMostChannels = 8;

// Smaller pictures are decoded on one thread: waking the others would cost
// more than it saves.
constexpr std::int64_t kLeastParallelPixels = std::int64_t{1} << 20;

// Decoded bytes of one channel in a band on one thread, where a band of
// every channel and the picture's rows it becomes stay well inside the
// cache, and on several, where each band is also a task to hand out; and
// the stored bytes a thread reads at once: every row's packed bytes fit (a
// row's count is 16 bits).
constexpr std::int64_t kOneThreadBandBytes = 32 * 1024;
constexpr std::int64_t kBandBytes = 64 * 1024;
constexpr std::int64_t kReadBytes = 128 * 1024;
// Bands of run-length rows handed to a row sink in order are larger: each
// hand-over may wake a waiting thread, which costs tens of microseconds on
// a virtual machine (raw rows, whose conversion is the slow part, keep the
// smaller bands: 8 % less time for a raw Lab picture written to BMP).
// A sink takes its bands on one thread, so a few threads decode for it:
// more only crowd the sink's own work (a file's writes) and wake more.
constexpr std::int64_t kSinkBandBytes = 4 * kBandBytes;
constexpr std::size_t kMostSinkThreads = 4;

// nCount bytes at offset of fd into pOut; false when the file ends first.
bool ReadAt(int fd, std::uint8_t* pOut, std::int64_t nCount, off_t offset)
{
    while (nCount > 0) {
        const ssize_t got = ::pread(fd, pOut, static_cast<std::size_t>(nCount), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        pOut += got;
        nCount -= got;
        offset += got;
    }
    return true;
}

// A thread's own buffers: the stored bytes it reads, and the band's planes.
struct Slot {
    std::unique_ptr<std::uint8_t[]> stored;
    std::unique_ptr<std::uint8_t[]> planes;
};

// Rows nFirst to nEnd of one channel.
struct RowSpan {
    std::int64_t nChannel = 0;
    std::int64_t nFirst = 0;
    std::int64_t nEnd = 0;
};

// The rows of span read and decoded, each into pOut + (row - nFirst) x
// width (or, without pOut, only walked); false when a row does not decode
// on its own or the file ends first. Raw rows are read straight into place.
bool DecodeRows(int fd, const RowPlan& plan, const RowSpan& span, std::uint8_t* pStored, std::uint8_t* pOut)
{
    const off_t* rows = plan.starts.data() + span.nChannel * plan.nHeight;
    const std::int64_t width = plan.nWidth;
    const std::int64_t nFirst = span.nFirst;
    const std::int64_t nEnd = span.nEnd;
    if (!plan.bPacked)
        return pOut == nullptr || ReadAt(fd, pOut, (nEnd - nFirst) * width, rows[nFirst]);
    for (std::int64_t row = nFirst; row < nEnd;) {
        // As many whole rows as the buffer holds; a row alone always fits.
        std::int64_t end = row + 1;
        while (end < nEnd && rows[end + 1] - rows[row] <= kReadBytes)
            ++end;
        if (!ReadAt(fd, pStored, rows[end] - rows[row], rows[row]))
            return false;
        for (std::int64_t r = row; r < end; ++r) {
            std::uint8_t* out = pOut != nullptr ? pOut + (r - nFirst) * width : nullptr;
            if (!DecodePackBitsRow(pStored + (rows[r] - rows[row]), pStored + (rows[r + 1] - rows[row]), out, width))
                return false;
        }
        row = end;
    }
    return true;
}

// The rows of a band of bandBytes a channel: one at least, the picture's
// height at most.
std::int32_t BandRows(std::int64_t bandBytes, std::int32_t nWidth, std::int32_t nHeight)
{
    const std::int64_t width = std::max<std::int32_t>(nWidth, 1);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(bandBytes / width, 1, std::max(nHeight, 1)));
}

std::int64_t BandCount(const RowPlan& rows, const BandPlan& bands)
{
    return (rows.nHeight + bands.nBandRows - 1) / bands.nBandRows;
}

} // namespace

bool ReadsRowByRow(const SampleGeometry& geometry)
{
    return geometry.nBytesPerSample == 1 && geometry.nChannels >= 1 && geometry.nChannels <= kMostChannels &&
           geometry.nChannelBytes > 0;
}

RowPlan PlanRows(const SampleGeometry& geometry, std::int32_t nWidth, std::int32_t nHeight, bool bPacked)
{
    return RowPlan{{}, bPacked, nWidth, nHeight, geometry.nChannels};
}

bool FindRowStarts(int fd, off_t sectionStart, RowPlan& plan)
{
    const std::int64_t rows = plan.nChannels * plan.nHeight;
    plan.starts.resize(static_cast<std::size_t>(rows + 1));
    if (!plan.bPacked) {
        for (std::int64_t r = 0; r <= rows; ++r)
            plan.starts[static_cast<std::size_t>(r)] = sectionStart + static_cast<off_t>(r * plan.nWidth);
        return true;
    }
    std::vector<std::uint8_t> counts(static_cast<std::size_t>(rows * 2));
    if (!ReadAt(fd, counts.data(), rows * 2, sectionStart))
        return false;
    off_t offset = sectionStart + static_cast<off_t>(rows * 2);
    for (std::int64_t r = 0; r < rows; ++r) {
        plan.starts[static_cast<std::size_t>(r)] = offset;
        offset += BigEndian::ToUInt16(counts.data() + 2 * r);
    }
    plan.starts.back() = offset;
    return true;
}

BandPlan PlanBands(const RowPlan& rows, bool bToSink, bool bSlowConversion)
{
    const bool large = static_cast<std::int64_t>(rows.nWidth) * rows.nHeight >= kLeastParallelPixels;
    std::size_t threads = large ? pixels::TaskSlots() : 1;
    // Raw rows are only copied, and a sink's one thread writes what they
    // become: a raw 2048 x 2048 RGB picture written to a BMP file took 1.29
    // times the one thread's time on four. A slow conversion (Lab) still
    // gains from every thread.
    if (bToSink && !bSlowConversion)
        threads = std::min(threads, rows.bPacked ? kMostSinkThreads : std::size_t{1});
    return WithThreads(rows, threads, bToSink);
}

BandPlan WithThreads(const RowPlan& rows, std::size_t nThreads, bool bToSink)
{
    BandPlan bands;
    const std::int64_t bandBytes = nThreads <= 1             ? kOneThreadBandBytes
                                   : bToSink && rows.bPacked ? kSinkBandBytes
                                                             : kBandBytes;
    bands.nBandRows = BandRows(bandBytes, rows.nWidth, rows.nHeight);
    bands.nThreads =
        std::max<std::size_t>(1, std::min<std::size_t>(nThreads, static_cast<std::size_t>(BandCount(rows, bands))));
    return bands;
}

std::int32_t OneThreadBandRows(std::int32_t nWidth, std::int32_t nHeight)
{
    return BandRows(kOneThreadBandBytes, nWidth, nHeight);
}

std::uint64_t RowBandsBytes(const RowPlan& rows, const BandPlan& bands)
{
    const std::uint64_t planes = static_cast<std::uint64_t>(rows.nChannels) *
                                 static_cast<std::uint64_t>(bands.nBandRows) * static_cast<std::uint64_t>(rows.nWidth);
    const std::uint64_t slot = (rows.bPacked ? kReadBytes : 0) + planes;
    // The row starts and, while they are worked out, the counts; the proof
    // holds less a thread than the decoding.
    const std::uint64_t rowCount =
        static_cast<std::uint64_t>(rows.nChannels) * static_cast<std::uint64_t>(rows.nHeight);
    return (rowCount + 1) * sizeof(off_t) + rowCount * 2 + bands.nThreads * slot;
}

bool ProveRows(int fd, const RowPlan& rows, const BandPlan& bands)
{
    if (!rows.bPacked)
        return true;
    std::vector<std::vector<std::uint8_t>> stored(bands.nThreads,
                                                  std::vector<std::uint8_t>(static_cast<std::size_t>(kReadBytes)));
    const std::int64_t bandCount = BandCount(rows, bands);
    std::atomic<std::int64_t> next{0};
    std::atomic<bool> proven{true};
    pixels::RunTasks(bands.nThreads, [&](std::size_t, std::size_t slot) {
        if (slot >= stored.size())
            return;
        for (std::int64_t task = next.fetch_add(1); task < bandCount * rows.nChannels && proven.load();
             task = next.fetch_add(1)) {
            const std::int64_t first = task / rows.nChannels * bands.nBandRows;
            const std::int64_t end = std::min<std::int64_t>(first + bands.nBandRows, rows.nHeight);
            if (!DecodeRows(fd, rows, {task % rows.nChannels, first, end}, stored[slot].data(), nullptr))
                proven.store(false);
        }
    });
    return proven.load();
}

bool DrawRows(int fd, const RowPlan& rows, const BandPlan& bands, CBandTarget& target)
{
    const std::int64_t bandCount = BandCount(rows, bands);
    const std::int64_t bandBytes = static_cast<std::int64_t>(bands.nBandRows) * rows.nWidth;
    std::vector<Slot> slots(bands.nThreads);
    for (Slot& slot : slots) {
        slot.stored.reset(new std::uint8_t[rows.bPacked ? static_cast<std::size_t>(kReadBytes) : 0]);
        slot.planes.reset(new std::uint8_t[static_cast<std::size_t>(rows.nChannels * bandBytes)]);
    }
    std::atomic<bool> complete{true};
    const auto drawBand = [&](std::int64_t index, Slot& buffers, std::size_t slot) {
        const std::int64_t first = index * bands.nBandRows;
        const std::int64_t end = std::min<std::int64_t>(first + bands.nBandRows, rows.nHeight);
        const std::uint8_t* planes[kMostChannels] = {};
        bool decoded = complete.load(std::memory_order_relaxed);
        for (std::int64_t c = 0; decoded && c < rows.nChannels; ++c) {
            std::uint8_t* plane = buffers.planes.get() + c * bandBytes;
            decoded = DecodeRows(fd, rows, {c, first, end}, buffers.stored.get(), plane);
            planes[c] = plane;
        }
        if (!decoded || !target.Draw(planes, static_cast<std::int32_t>(first), static_cast<std::int32_t>(end - first),
                                     static_cast<std::size_t>(index), slot)) {
            complete.store(false, std::memory_order_relaxed);
            target.Stop();
        }
    };
    // One task a thread, each taking the next band in turn, so that bands
    // are begun in the order of their indices.
    std::atomic<std::int64_t> next{0};
    pixels::RunTasks(slots.size(), [&](std::size_t, std::size_t slot) {
        if (slot >= slots.size())
            return; // buffers for as many threads as tasks: the others decode it all
        for (std::int64_t index = next.fetch_add(1); index < bandCount; index = next.fetch_add(1))
            drawBand(index, slots[slot], slot);
    });
    return complete.load();
}
