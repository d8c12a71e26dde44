#include "psd/ParallelBands.h"

#include "pixels/WorkPool.h"
#include "platform/core/gdi.h"
#include "psd/BigEndian.h"
#include "psd/LoadMemory.h"
#include "psd/PackBits.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

constexpr std::int64_t kMostChannels = 8;

// Smaller pictures are decoded on one thread: waking the others would cost
// more than it saves.
constexpr std::int64_t kLeastParallelPixels = std::int64_t{1} << 20;

// Decoded bytes of one channel in a band, and the packed bytes a thread
// reads at once: every row's packed bytes fit (a row's count is 16 bits).
constexpr std::int64_t kBandBytes = 64 * 1024;
constexpr std::int64_t kReadBytes = 128 * 1024;
// Bands handed to a row sink in order are larger: each hand-over may wake
// a waiting thread, which costs tens of microseconds on a virtual machine.
// A sink takes its bands on one thread, so a few threads decode for it:
// more only crowd the sink's own work (a file's writes) and wake more.
constexpr std::int64_t kSinkBandBytes = 4 * kBandBytes;
constexpr std::size_t kMostSinkThreads = 4;

std::int64_t BandRows(std::int32_t nWidth, bool bToSink = false)
{
    return std::max<std::int64_t>(1, (bToSink ? kSinkBandBytes : kBandBytes) / std::max<std::int32_t>(nWidth, 1));
}

// The threads that decode bands: all there are, or a sink's few.
std::size_t BandThreads(bool bToSink)
{
    return bToSink ? std::min(pixels::TaskSlots(), kMostSinkThreads) : pixels::TaskSlots();
}

// nCount bytes at offset of fd into pOut; false when the file ends first.
bool ReadAt(int fd, BYTE* pOut, std::int64_t nCount, off_t offset)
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

struct BitmapDeleter {
    void operator()(GdiBitmap* bitmap) const { DeleteObject(bitmap); }
};

// A thread's own buffers: the packed bytes it reads, and the band's planes.
struct Slot {
    std::vector<BYTE> packed;
    std::vector<BYTE> planes;
};

// Rows nFirst to nEnd of channel c read and decoded, each into pOut +
// (row - nFirst) × width (or, without pOut, only walked); false when a row
// does not decode on its own or the file ends first.
bool DecodeRows(int fd, const std::vector<off_t>& starts, std::int64_t nHeight, std::int64_t c, std::int64_t nFirst,
                std::int64_t nEnd, std::int32_t nWidth, BYTE* pPacked, BYTE* pOut)
{
    const off_t* rows = starts.data() + c * nHeight;
    for (std::int64_t row = nFirst; row < nEnd;) {
        // As many whole rows as the buffer holds; a row alone always fits.
        std::int64_t end = row + 1;
        while (end < nEnd && rows[end + 1] - rows[row] <= kReadBytes)
            ++end;
        if (!ReadAt(fd, pPacked, rows[end] - rows[row], rows[row]))
            return false;
        for (std::int64_t r = row; r < end; ++r) {
            BYTE* out = pOut != nullptr ? pOut + (r - nFirst) * nWidth : nullptr;
            if (!DecodePackBitsRow(pPacked + (rows[r] - rows[row]), pPacked + (rows[r + 1] - rows[row]), out, nWidth))
                return false;
        }
        row = end;
    }
    return true;
}

std::vector<Slot> MakeSlots(const SampleGeometry& geometry, std::int32_t nWidth, std::int64_t nPlaneRows,
                            std::size_t nThreads)
{
    std::vector<Slot> slots(nThreads);
    for (Slot& slot : slots) {
        slot.packed.resize(static_cast<std::size_t>(kReadBytes));
        slot.planes.resize(static_cast<std::size_t>(geometry.nChannels * nPlaneRows * nWidth));
    }
    return slots;
}

// Decodes the bands on at most nThreads of the pool's threads, each taking
// the next band in turn, and has draw(planes, first row, rows, index,
// slot) convert each, until every band is drawn or one fails; fail() is
// called for a band whose rows do not decode. slot is below nThreads.
// False when a band failed.
template <typename Draw, typename Fail>
bool DecodeBandsInParallel(int fd, const std::vector<off_t>& rowStarts, const SampleGeometry& geometry,
                           std::int32_t nWidth, std::int32_t nHeight, std::int64_t bandRows, std::size_t nThreads,
                           Draw draw, Fail fail)
{
    const std::int64_t bands = (nHeight + bandRows - 1) / bandRows;
    const std::int64_t bandBytes = bandRows * nWidth;
    const std::size_t threads = std::min(nThreads, static_cast<std::size_t>(bands));
    std::vector<Slot> slots = MakeSlots(geometry, nWidth, bandRows, threads);
    std::atomic<bool> complete{true};
    const auto decodeBand = [&](std::size_t index, Slot& buffers, std::size_t slot) {
        const std::int64_t first = static_cast<std::int64_t>(index) * bandRows;
        const std::int64_t end = std::min<std::int64_t>(first + bandRows, nHeight);
        const BYTE* planes[kMostChannels] = {};
        bool decoded = complete.load(std::memory_order_relaxed);
        for (std::int64_t c = 0; decoded && c < geometry.nChannels; ++c) {
            BYTE* plane = buffers.planes.data() + c * bandBytes;
            decoded = DecodeRows(fd, rowStarts, nHeight, c, first, end, nWidth, buffers.packed.data(), plane);
            planes[c] = plane;
        }
        if (!decoded) {
            complete.store(false, std::memory_order_relaxed);
            fail();
            return;
        }
        draw(planes, static_cast<std::int32_t>(first), static_cast<std::int32_t>(end - first), index, slot);
    };
    // One task a thread; the bands are taken in the order of their indices.
    std::atomic<std::size_t> next{0};
    pixels::RunTasks(threads, [&](std::size_t, std::size_t slot) {
        if (slot >= slots.size())
            return; // buffers for as many threads as tasks: the others decode it all
        for (std::size_t index = next.fetch_add(1); index < static_cast<std::size_t>(bands); index = next.fetch_add(1))
            decodeBand(index, slots[slot], slot);
    });
    return complete.load();
}

// Bands handed over in the order of their indices by the threads that
// decoded them. Tasks are taken in the order of their indices, so every
// earlier band is held by a running thread and none waits for ever. Each
// thread waits on a condition of its own, so that a band's end wakes only
// the thread holding the next.
class CBandTurns {
public:
    explicit CBandTurns(std::size_t nSlots) : m_waits(nSlots), m_waiting(nSlots, kNone) {}

    // Waits until the band of this index, decoded by the thread of slot, is
    // next; false when a band failed and no more are handed over.
    bool WaitFor(std::size_t index, std::size_t slot)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waiting[slot] = index;
        m_waits[slot].wait(lock, [&] { return m_nNext == index || m_bStopped; });
        m_waiting[slot] = kNone;
        return !m_bStopped;
    }
    void Done()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nNext;
        for (std::size_t slot = 0; slot < m_waiting.size(); ++slot)
            if (m_waiting[slot] == m_nNext)
                m_waits[slot].notify_one();
    }
    void Stop()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopped = true;
        for (std::condition_variable& wait : m_waits)
            wait.notify_one();
    }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};
    std::mutex m_mutex;
    std::vector<std::condition_variable> m_waits;
    std::vector<std::size_t> m_waiting; // the band each slot's thread waits to hand over
    std::size_t m_nNext = 0;
    bool m_bStopped = false;
};

} // namespace

bool DecodesInParallel(const SampleGeometry& geometry, std::int32_t nWidth, std::int32_t nHeight)
{
    return geometry.nBytesPerSample == 1 && geometry.nChannels >= 1 && geometry.nChannels <= kMostChannels &&
           nWidth > 0 && nHeight > 0 && static_cast<std::int64_t>(nWidth) * nHeight >= kLeastParallelPixels &&
           pixels::TaskSlots() > 1;
}

std::uint64_t ParallelWorkingBytes(const SampleGeometry& geometry, std::int32_t nWidth, std::int32_t nHeight,
                                   bool bBandBitmaps)
{
    const std::uint64_t rows = static_cast<std::uint64_t>(geometry.nChannels) * static_cast<std::uint64_t>(nHeight);
    const std::int64_t bandRows = BandRows(nWidth, bBandBitmaps);
    std::uint64_t slot = static_cast<std::uint64_t>(kReadBytes + geometry.nChannels * bandRows * nWidth);
    if (bBandBitmaps)
        slot += DisplayBitmapBytes(nWidth, static_cast<std::int32_t>(bandRows));
    // The row starts and, while they are worked out, the counts; the proof
    // holds less a thread than the decoding.
    return (rows + 1) * sizeof(off_t) + rows * 2 +
           std::max(BandThreads(bBandBitmaps) * slot, pixels::TaskSlots() * static_cast<std::uint64_t>(kReadBytes));
}

std::optional<std::vector<off_t>> ReadRowStarts(int fd, off_t sectionStart, const SampleGeometry& geometry,
                                                std::int32_t nHeight)
{
    const std::int64_t rows = geometry.nChannels * nHeight;
    std::vector<off_t> starts(static_cast<std::size_t>(rows + 1));
    std::vector<BYTE> counts(static_cast<std::size_t>(rows * 2));
    if (!ReadAt(fd, counts.data(), rows * 2, sectionStart))
        return std::nullopt;
    off_t offset = sectionStart + static_cast<off_t>(rows * 2);
    for (std::int64_t r = 0; r < rows; ++r) {
        starts[static_cast<std::size_t>(r)] = offset;
        offset += BigEndian::ToUInt16(counts.data() + 2 * r);
    }
    starts.back() = offset;
    return starts;
}

bool ProveRowsInParallel(int fd, const std::vector<off_t>& rowStarts, const SampleGeometry& geometry,
                         std::int32_t nWidth, std::int32_t nHeight)
{
    std::vector<Slot> slots = MakeSlots(geometry, nWidth, 0, pixels::TaskSlots());
    const std::int64_t bandRows = BandRows(nWidth);
    const std::int64_t bands = (nHeight + bandRows - 1) / bandRows;
    std::atomic<bool> proven{true};
    pixels::RunTasks(static_cast<std::size_t>(bands * geometry.nChannels), [&](std::size_t index, std::size_t slot) {
        if (!proven.load(std::memory_order_relaxed))
            return;
        const auto c = static_cast<std::int64_t>(index) % geometry.nChannels;
        const std::int64_t first = static_cast<std::int64_t>(index) / geometry.nChannels * bandRows;
        const std::int64_t end = std::min<std::int64_t>(first + bandRows, nHeight);
        if (!DecodeRows(fd, rowStarts, nHeight, c, first, end, nWidth, slots[slot].packed.data(), nullptr))
            proven.store(false, std::memory_order_relaxed);
    });
    return proven.load();
}

bool ConvertInParallel(const render::CRowConverter& converter, HBITMAP hBitmap, int fd,
                       const std::vector<off_t>& rowStarts, const SampleGeometry& geometry, std::int32_t nWidth,
                       std::int32_t nHeight)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    if (hdc == nullptr)
        return true; // nothing can be drawn, as on one thread
    HGDIOBJ hPrevious = SelectObject(hdc, hBitmap);
    const bool complete = DecodeBandsInParallel(
        fd, rowStarts, geometry, nWidth, nHeight, BandRows(nWidth), BandThreads(false),
        [&](const BYTE* const* planes, std::int32_t first, std::int32_t rows, std::size_t, std::size_t) {
            converter.ConvertRows(hdc, planes, first, rows);
        },
        [] {});
    if (hPrevious != nullptr)
        SelectObject(hdc, hPrevious);
    DeleteDC(hdc);
    return complete;
}

bool ConvertInParallel(const render::CRowConverter& converter, CDisplayRowSink& sink, int fd,
                       const std::vector<off_t>& rowStarts, const SampleGeometry& geometry, std::int32_t nWidth,
                       std::int32_t nHeight)
{
    std::vector<std::unique_ptr<GdiBitmap, BitmapDeleter>> bands(BandThreads(true));
    for (auto& band : bands) {
        band.reset(platform::CreateRgbBitmap(nWidth, static_cast<LONG>(BandRows(nWidth, true))));
        if (!band)
            return false;
    }
    CBandTurns turns(bands.size());
    return DecodeBandsInParallel(
        fd, rowStarts, geometry, nWidth, nHeight, BandRows(nWidth, true), bands.size(),
        [&](const BYTE* const* planes, std::int32_t, std::int32_t rows, std::size_t index, std::size_t slot) {
            GdiBitmap* band = bands[slot].get();
            converter.ConvertRows(band, planes, 0, rows);
            if (!turns.WaitFor(index, slot))
                return;
            sink.TakeRows(*band, rows);
            turns.Done();
        },
        [&turns] { turns.Stop(); });
}
