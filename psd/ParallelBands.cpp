#include "psd/ParallelBands.h"

#include "platform/core/gdi.h"
#include "platform/core/workpool.h"
#include "psd/BigEndian.h"
#include "psd/PackBits.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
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

std::int64_t BandRows(std::int32_t nWidth)
{
    return std::max<std::int64_t>(1, kBandBytes / std::max<std::int32_t>(nWidth, 1));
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

std::vector<Slot> MakeSlots(const SampleGeometry& geometry, std::int32_t nWidth, bool bPlanes)
{
    std::vector<Slot> slots(platform::TaskSlots());
    for (Slot& slot : slots) {
        slot.packed.resize(static_cast<std::size_t>(kReadBytes));
        if (bPlanes)
            slot.planes.resize(static_cast<std::size_t>(geometry.nChannels * BandRows(nWidth) * nWidth));
    }
    return slots;
}

} // namespace

bool DecodesInParallel(const SampleGeometry& geometry, std::int32_t nWidth, std::int32_t nHeight)
{
    return geometry.nBytesPerSample == 1 && geometry.nChannels >= 1 && geometry.nChannels <= kMostChannels &&
           nWidth > 0 && nHeight > 0 && static_cast<std::int64_t>(nWidth) * nHeight >= kLeastParallelPixels &&
           platform::TaskSlots() > 1;
}

std::uint64_t ParallelWorkingBytes(const SampleGeometry& geometry, std::int32_t nWidth, std::int32_t nHeight)
{
    const std::uint64_t rows = static_cast<std::uint64_t>(geometry.nChannels) * static_cast<std::uint64_t>(nHeight);
    const std::uint64_t slot = static_cast<std::uint64_t>(kReadBytes + geometry.nChannels * BandRows(nWidth) * nWidth);
    // The row starts and, while they are worked out, the counts.
    return (rows + 1) * sizeof(off_t) + rows * 2 + platform::TaskSlots() * slot;
}

std::optional<std::vector<off_t>> ProveRowsInParallel(int fd, off_t sectionStart, const SampleGeometry& geometry,
                                                      std::int32_t nWidth, std::int32_t nHeight)
{
    const std::int64_t rows = geometry.nChannels * nHeight;
    std::vector<off_t> starts(static_cast<std::size_t>(rows + 1));
    {
        std::vector<BYTE> counts(static_cast<std::size_t>(rows * 2));
        if (!ReadAt(fd, counts.data(), rows * 2, sectionStart))
            return std::nullopt;
        off_t offset = sectionStart + static_cast<off_t>(rows * 2);
        for (std::int64_t r = 0; r < rows; ++r) {
            starts[static_cast<std::size_t>(r)] = offset;
            offset += BigEndian::ToUInt16(counts.data() + 2 * r);
        }
        starts.back() = offset;
    }
    std::vector<Slot> slots = MakeSlots(geometry, nWidth, false);
    const std::int64_t bandRows = BandRows(nWidth);
    const std::int64_t bands = (nHeight + bandRows - 1) / bandRows;
    std::atomic<bool> proven{true};
    platform::RunTasks(static_cast<std::size_t>(bands * geometry.nChannels), [&](std::size_t index, std::size_t slot) {
        if (!proven.load(std::memory_order_relaxed))
            return;
        const auto c = static_cast<std::int64_t>(index) % geometry.nChannels;
        const std::int64_t first = static_cast<std::int64_t>(index) / geometry.nChannels * bandRows;
        const std::int64_t end = std::min<std::int64_t>(first + bandRows, nHeight);
        if (!DecodeRows(fd, starts, nHeight, c, first, end, nWidth, slots[slot].packed.data(), nullptr))
            proven.store(false, std::memory_order_relaxed);
    });
    if (!proven.load())
        return std::nullopt;
    return starts;
}

bool ConvertInParallel(const render::CRowConverter& converter, HBITMAP hBitmap, int fd,
                       const std::vector<off_t>& rowStarts, const SampleGeometry& geometry, std::int32_t nWidth,
                       std::int32_t nHeight)
{
    std::vector<Slot> slots = MakeSlots(geometry, nWidth, true);
    HDC hdc = CreateCompatibleDC(nullptr);
    if (hdc == nullptr)
        return true; // nothing can be drawn, as on one thread
    HGDIOBJ hPrevious = SelectObject(hdc, hBitmap);
    const std::int64_t bandRows = BandRows(nWidth);
    const std::int64_t bands = (nHeight + bandRows - 1) / bandRows;
    const std::int64_t bandBytes = bandRows * nWidth;
    std::atomic<bool> complete{true};
    platform::RunTasks(static_cast<std::size_t>(bands), [&](std::size_t index, std::size_t slot) {
        if (!complete.load(std::memory_order_relaxed))
            return;
        const std::int64_t first = static_cast<std::int64_t>(index) * bandRows;
        const std::int64_t end = std::min<std::int64_t>(first + bandRows, nHeight);
        Slot& buffers = slots[slot];
        const BYTE* planes[kMostChannels] = {};
        for (std::int64_t c = 0; c < geometry.nChannels; ++c) {
            BYTE* plane = buffers.planes.data() + c * bandBytes;
            if (!DecodeRows(fd, rowStarts, nHeight, c, first, end, nWidth, buffers.packed.data(), plane)) {
                complete.store(false, std::memory_order_relaxed);
                return;
            }
            planes[c] = plane;
        }
        converter.ConvertRows(hdc, planes, static_cast<std::int32_t>(first), static_cast<std::int32_t>(end - first));
    });
    if (hPrevious != nullptr)
        SelectObject(hdc, hPrevious);
    DeleteDC(hdc);
    return complete.load();
}
