// The IDAT chunks: the rows filtered and compressed chunk by chunk on the
// process's threads, written in order as the chunks finish.
#include "tools/PngIdat.h"

#include "pixels/ThreadPool.h"
#include "tools/PngBytes.h"
#include "tools/PngChunkDeflate.h"
#include "tools/PngRowFilter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>
#include <zlib.h>

namespace {

// Filtered bytes per compressed chunk: enough that priming each with the
// 32 KiB before it costs little, small enough that several threads share
// even a middling picture and that a few chunks in flight stay small.
constexpr std::size_t kChunkBytes = 1 << 20;

// More threads than this gain little on one picture (a 4096 x 4096 photo:
// 180 ms on 4, 150 ms on 8), and each holds a chunk's buffers.
constexpr unsigned kMaxWriterThreads = 8;

std::size_t Aligned(std::size_t n)
{
    return (n + 15) / 16 * 16;
}

// How the picture's rows fall into chunks: the same for every thread count,
// so that the file is too.
struct ChunkPlan {
    std::size_t nRowBytes = 0;
    LONG nRowsPerChunk = 0;
    LONG nDictionaryRows = 0; // rows before a chunk that cover its priming
    std::size_t nChunks = 0;
    std::size_t nInputBytes = 0;  // the dictionary's rows and the chunk's
    std::size_t nOutputBytes = 0; // an IDAT chunk whole: head, data, CRC
    std::size_t nScratchBytes = 0;
    unsigned nThreads = 1;
    std::size_t nSlots = 1; // chunks in flight at once

    std::size_t SlotBytes() const
    {
        return Aligned(nInputBytes) + Aligned(nOutputBytes) + Aligned(nScratchBytes) + kPngDeflaterBytes;
    }
};

// The head before a chunk's data: the IDAT length and type, and for the
// first chunk the zlib header; behind the data the stream's checksum (last
// chunk) and the CRC.
constexpr std::size_t kIdatHead = 8;
constexpr std::size_t kZlibHeader = 2;
constexpr std::size_t kIdatTail = 8;

ChunkPlan PlanChunks(LONG width, LONG pictureHeight, const PngOptions& options)
{
    ChunkPlan plan;
    plan.nRowBytes = 1 + static_cast<std::size_t>(width) * 3;
    const auto height = static_cast<std::size_t>(pictureHeight);
    const std::size_t rows = std::clamp<std::size_t>(kChunkBytes / plan.nRowBytes, 1, height);
    plan.nRowsPerChunk = static_cast<LONG>(rows);
    plan.nDictionaryRows = static_cast<LONG>(
        std::min((kPngDictionaryBytes + plan.nRowBytes - 1) / plan.nRowBytes, height - std::min(height, rows)));
    plan.nChunks = (height + rows - 1) / rows;
    plan.nInputBytes = (rows + static_cast<std::size_t>(plan.nDictionaryRows)) * plan.nRowBytes;
    plan.nOutputBytes = kIdatHead + kZlibHeader + PngChunkBound(rows * plan.nRowBytes) + kIdatTail;
    plan.nScratchBytes = PngFilterScratchSize(width);
    plan.nThreads =
        static_cast<unsigned>(std::min<std::size_t>(std::clamp(options.nThreads, 1u, kMaxWriterThreads), plan.nChunks));
    // Two spare chunks let the threads go on while one waits to be written.
    plan.nSlots = plan.nThreads == 1 ? 1 : std::min<std::size_t>(plan.nChunks, plan.nThreads + 2);
    return plan;
}

struct Slot {
    BYTE* pInput = nullptr;
    BYTE* pOutput = nullptr;
    BYTE* pScratch = nullptr;
    std::unique_ptr<ChunkDeflater> deflater;
    std::size_t nChunk = 0;
    std::size_t nInput = 0; // filtered bytes of the chunk
    std::size_t nData = 0;  // IDAT data bytes so far
    uLong nCrc = 0;         // of the IDAT type and data so far
    uLong nAdler = 0;       // of the chunk's filtered bytes
    bool bDone = false;
    bool bOk = false;
};

// One picture's compression, shared with the pool's helpers. A helper that
// starts after the writer has finished finds bStop and leaves without
// touching the picture or the slots.

} // namespace

struct PngIdatJob {
    const GdiBitmap* pBitmap = nullptr;
    ChunkPlan plan;
    int nLevel = 0;
    std::unique_ptr<BYTE[]> memory;
    std::vector<Slot> slots;

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t nNextClaim = 0;
    std::size_t nNextWrite = 0;
    std::size_t nBusy = 0;
    bool bStop = false;

    Slot& SlotOf(std::size_t chunk) { return slots[chunk % plan.nSlots]; }
    // Under the lock: a chunk is left to take and its slot is free.
    bool CanClaim() const { return !bStop && nNextClaim < plan.nChunks && nNextClaim < nNextWrite + plan.nSlots; }
};

namespace {

bool MakeSlots(PngIdatJob& job)
{
    const ChunkPlan& plan = job.plan;
    job.memory.reset(new (std::nothrow) BYTE[plan.nSlots * plan.SlotBytes()]);
    if (!job.memory)
        return false;
    job.slots.resize(plan.nSlots);
    BYTE* at = job.memory.get();
    for (Slot& slot : job.slots) {
        slot.pInput = at;
        slot.pOutput = slot.pInput + Aligned(plan.nInputBytes);
        slot.pScratch = slot.pOutput + Aligned(plan.nOutputBytes);
        slot.deflater = std::make_unique<ChunkDeflater>(job.nLevel, slot.pScratch + Aligned(plan.nScratchBytes));
        if (!slot.deflater->Valid())
            return false;
        at += plan.SlotBytes();
    }
    return true;
}

// Filters the chunk's rows, with the rows before it that prime it, and
// compresses them into the slot's IDAT chunk.
bool CompressChunk(PngIdatJob& job, Slot& slot, std::size_t chunk)
{
    const ChunkPlan& plan = job.plan;
    const GdiBitmap& bitmap = *job.pBitmap;
    const LONG first = static_cast<LONG>(chunk) * plan.nRowsPerChunk;
    const LONG end = std::min(bitmap.nHeight, first + plan.nRowsPerChunk);
    const LONG primer = std::max<LONG>(0, first - plan.nDictionaryRows);
    FilterPngRows(bitmap, PngFilterChoice::PerRow, primer, end, slot.pScratch, slot.pInput);
    const std::size_t before = static_cast<std::size_t>(first - primer) * plan.nRowBytes;
    const BYTE* data = slot.pInput + before;
    slot.nChunk = chunk;
    slot.nInput = static_cast<std::size_t>(end - first) * plan.nRowBytes;
    slot.nAdler = adler32_z(adler32(0, nullptr, 0), data, slot.nInput);

    BYTE* out = slot.pOutput + kIdatHead;
    std::memcpy(slot.pOutput + 4, "IDAT", 4);
    std::size_t prefix = 0;
    if (chunk == 0) {
        BYTE header[kZlibHeader];
        PngZlibHeader(job.nLevel, header);
        std::memcpy(out, header, kZlibHeader);
        prefix = kZlibHeader;
    }
    const bool last = chunk + 1 == plan.nChunks;
    const std::size_t compressed =
        slot.deflater->Compress(data, slot.nInput, std::min(before, kPngDictionaryBytes), last, out + prefix);
    if (compressed == 0)
        return false;
    slot.nData = prefix + compressed;
    slot.nCrc = crc32_z(0, slot.pOutput + 4, 4 + slot.nData);
    return true;
}

// Claims chunks and compresses them until none is left or the writer stops.
void Help(const std::shared_ptr<PngIdatJob>& job)
{
    std::unique_lock<std::mutex> lock(job->mutex);
    for (;;) {
        job->changed.wait(lock, [&] { return job->CanClaim() || job->bStop || job->nNextClaim >= job->plan.nChunks; });
        if (!job->CanClaim())
            return;
        const std::size_t chunk = job->nNextClaim++;
        Slot& slot = job->SlotOf(chunk);
        ++job->nBusy;
        lock.unlock();
        const bool ok = CompressChunk(*job, slot, chunk);
        lock.lock();
        --job->nBusy;
        slot.bOk = ok;
        slot.bDone = true;
        job->bStop = job->bStop || !ok;
        job->changed.notify_all();
    }
}

// Completes a finished chunk (the stream's checksum goes behind the last
// one's data) and writes it.
bool WriteIdat(FILE* file, Slot& slot, uLong adler, bool last, std::string& error)
{
    BYTE* data = slot.pOutput + kIdatHead;
    if (last) {
        PutU32(data + slot.nData, static_cast<std::uint32_t>(adler));
        slot.nCrc = crc32(slot.nCrc, data + slot.nData, 4);
        slot.nData += 4;
    }
    PutU32(slot.pOutput, static_cast<std::uint32_t>(slot.nData));
    PutU32(data + slot.nData, static_cast<std::uint32_t>(slot.nCrc));
    return WriteBytes(file, slot.pOutput, kIdatHead + slot.nData + 4, error);
}

// The writer's own loop: it writes the chunks in order as they finish and
// compresses one itself whenever the next to write is not ready, so that it
// needs no helper to finish.
bool CompressAndWrite(FILE* file, PngIdatJob& job, std::string& error)
{
    uLong adler = adler32(0, nullptr, 0);
    std::unique_lock<std::mutex> lock(job.mutex);
    while (job.nNextWrite < job.plan.nChunks) {
        Slot& next = job.SlotOf(job.nNextWrite);
        if (next.bDone && next.nChunk == job.nNextWrite) {
            lock.unlock();
            if (!next.bOk) {
                error = "the compression failed";
                lock.lock();
                return false;
            }
            adler = adler32_combine(adler, next.nAdler, static_cast<z_off_t>(next.nInput));
            const bool written = WriteIdat(file, next, adler, job.nNextWrite + 1 == job.plan.nChunks, error);
            lock.lock();
            if (!written)
                return false;
            next.bDone = false;
            ++job.nNextWrite;
            job.changed.notify_all();
        } else if (job.CanClaim()) {
            const std::size_t chunk = job.nNextClaim++;
            Slot& slot = job.SlotOf(chunk);
            lock.unlock();
            const bool ok = CompressChunk(job, slot, chunk);
            lock.lock();
            slot.bOk = ok;
            slot.bDone = true;
            job.bStop = job.bStop || !ok;
        } else {
            job.changed.wait(lock);
        }
    }
    return true;
}

} // namespace

std::shared_ptr<PngIdatJob> PreparePngIdat(const GdiBitmap& bitmap, const PngOptions& options)
{
    try {
        auto job = std::make_shared<PngIdatJob>();
        job->pBitmap = &bitmap;
        job->plan = PlanChunks(bitmap.nWidth, bitmap.nHeight, options);
        job->nLevel = options.nLevel;
        return MakeSlots(*job) ? job : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool WritePngIdat(FILE* file, const std::shared_ptr<PngIdatJob>& job, std::string& error)
{
    for (unsigned helper = 1; helper < job->plan.nThreads; ++helper) {
        try {
            if (!pixels::CThreadPool::Process().Post([job] { Help(job); }))
                break; // no pool: the writer compresses every chunk itself
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    const bool ok = CompressAndWrite(file, *job, error);
    // The helpers still at work finish their chunks before the buffers go.
    std::unique_lock<std::mutex> lock(job->mutex);
    job->bStop = true;
    job->changed.notify_all();
    job->changed.wait(lock, [&] { return job->nBusy == 0; });
    job->slots.clear();
    job->memory.reset();
    return ok;
}

std::uint64_t PngIdatBytes(LONG width, LONG height, const PngOptions& options)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Besides the block: the job, its slots' records and deflaters, and the
    // pool's queue and threads when this is its first work.
    constexpr std::uint64_t kBookkeepingBytes = 64 * 1024;
    const ChunkPlan plan = PlanChunks(width, height, options);
    return plan.nSlots * plan.SlotBytes() + kBookkeepingBytes;
}
