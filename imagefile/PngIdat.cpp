// The IDAT chunks: the rows filtered and compressed chunk by chunk on the
// process's threads, each chunk written in order by the thread that made it.
#include "imagefile/PngIdat.h"

#include "imagefile/FileBytes.h"
#include "imagefile/PngChunkDeflate.h"
#include "imagefile/PngRowFilter.h"
#include "pixels/Turns.h"
#include "pixels/WorkPool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>
#include <zlib.h>

namespace imagefile {

namespace {

// Filtered bytes per compressed chunk: enough that priming each with the
// 32 KiB before it costs little, small enough that several threads share
// even a middling picture and that the chunks in flight stay small.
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
    std::int32_t nRowsPerChunk = 0;
    std::int32_t nDictionaryRows = 0; // rows before a chunk that cover its priming
    std::size_t nChunks = 0;
    std::size_t nInputBytes = 0;  // the dictionary's rows and the chunk's
    std::size_t nOutputBytes = 0; // an IDAT chunk whole: head, data, CRC
    std::size_t nScratchBytes = 0;
    unsigned nThreads = 1; // each with a chunk's buffers of its own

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

ChunkPlan PlanChunks(std::int32_t width, std::int32_t pictureHeight, const PngOptions& options)
{
    ChunkPlan plan;
    plan.nRowBytes = 1 + static_cast<std::size_t>(width) * 3;
    const auto height = static_cast<std::size_t>(pictureHeight);
    const std::size_t rows = std::clamp<std::size_t>(kChunkBytes / plan.nRowBytes, 1, height);
    plan.nRowsPerChunk = static_cast<std::int32_t>(rows);
    plan.nDictionaryRows = static_cast<std::int32_t>(
        std::min((kPngDictionaryBytes + plan.nRowBytes - 1) / plan.nRowBytes, height - std::min(height, rows)));
    plan.nChunks = (height + rows - 1) / rows;
    plan.nInputBytes = (rows + static_cast<std::size_t>(plan.nDictionaryRows)) * plan.nRowBytes;
    plan.nOutputBytes = kIdatHead + kZlibHeader + PngChunkBound(rows * plan.nRowBytes) + kIdatTail;
    plan.nScratchBytes = PngFilterScratchSize(width);
    plan.nThreads =
        static_cast<unsigned>(std::min<std::size_t>(std::clamp(options.nThreads, 1u, kMaxWriterThreads), plan.nChunks));
    return plan;
}

// A thread's buffers and what it knows of the chunk it holds.
struct Slot {
    std::uint8_t* pInput = nullptr;
    std::uint8_t* pOutput = nullptr;
    std::uint8_t* pScratch = nullptr;
    std::unique_ptr<ChunkDeflater> deflater;
    std::size_t nInput = 0; // filtered bytes of the chunk
    std::size_t nData = 0;  // IDAT data bytes so far
    uLong nCrc = 0;         // of the IDAT type and data so far
    uLong nAdler = 0;       // of the chunk's filtered bytes
};

} // namespace

struct PngIdatJob {
    const pixels::Picture* pPicture = nullptr;
    ChunkPlan plan;
    int nLevel = 0;
    std::unique_ptr<std::uint8_t[]> memory;
    std::vector<Slot> slots;
    // The hand-over of the written chunks, one wait a thread.
    std::optional<pixels::CTurns> turns;
};

void PngIdatJobDeleter::operator()(PngIdatJob* job) const
{
    delete job;
}

namespace {

bool MakeSlots(PngIdatJob& job)
{
    const ChunkPlan& plan = job.plan;
    job.memory.reset(new (std::nothrow) std::uint8_t[plan.nThreads * plan.SlotBytes()]);
    if (!job.memory)
        return false;
    job.slots.resize(plan.nThreads);
    std::uint8_t* at = job.memory.get();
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
bool CompressChunk(const PngIdatJob& job, Slot& slot, std::size_t chunk)
{
    const ChunkPlan& plan = job.plan;
    const pixels::Picture& picture = *job.pPicture;
    const std::int32_t first = static_cast<std::int32_t>(chunk) * plan.nRowsPerChunk;
    const std::int32_t end = std::min(picture.nHeight, first + plan.nRowsPerChunk);
    const std::int32_t primer = std::max<std::int32_t>(0, first - plan.nDictionaryRows);
    FilterPngRows(picture, PngFilterChoice::PerRow, primer, end, slot.pScratch, slot.pInput);
    const std::size_t before = static_cast<std::size_t>(first - primer) * plan.nRowBytes;
    const std::uint8_t* data = slot.pInput + before;
    slot.nInput = static_cast<std::size_t>(end - first) * plan.nRowBytes;
    slot.nAdler = adler32_z(adler32(0, nullptr, 0), data, slot.nInput);

    std::uint8_t* out = slot.pOutput + kIdatHead;
    std::memcpy(slot.pOutput + 4, "IDAT", 4);
    std::size_t prefix = 0;
    if (chunk == 0) {
        std::uint8_t header[kZlibHeader];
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

// Completes a compressed chunk (the stream's checksum, adler, goes behind
// the last one's data) and writes it.
bool WriteIdat(FILE* file, Slot& slot, uLong adler, bool last, std::string& error)
{
    std::uint8_t* data = slot.pOutput + kIdatHead;
    if (last) {
        PutU32(data + slot.nData, static_cast<std::uint32_t>(adler));
        slot.nCrc = crc32(slot.nCrc, data + slot.nData, 4);
        slot.nData += 4;
    }
    PutU32(slot.pOutput, static_cast<std::uint32_t>(slot.nData));
    PutU32(data + slot.nData, static_cast<std::uint32_t>(slot.nCrc));
    return WriteBytes(file, slot.pOutput, kIdatHead + slot.nData + 4, error);
}

} // namespace

PngIdatJobPtr PreparePngIdat(const pixels::Picture& picture, const PngOptions& options)
{
    try {
        PngIdatJobPtr job(new PngIdatJob);
        job->pPicture = &picture;
        job->plan = PlanChunks(picture.nWidth, picture.nHeight, options);
        job->nLevel = options.nLevel;
        job->turns.emplace(job->plan.nThreads);
        return MakeSlots(*job) ? std::move(job) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool WritePngIdat(FILE* file, PngIdatJob& job, std::string& error)
{
    const ChunkPlan& plan = job.plan;
    pixels::CTurns& turns = *job.turns;
    // Each thread takes the next chunk, compresses it into its own slot and
    // writes it when every chunk before it is written. The stream's
    // checksum and the write error are touched only by the thread whose
    // turn it is.
    std::atomic<std::size_t> nextChunk{0};
    std::atomic<bool> compressionFailed{false};
    uLong adler = adler32(0, nullptr, 0);
    const auto task = [&](std::size_t, std::size_t slotIndex) {
        if (slotIndex >= job.slots.size())
            return; // buffers for as many threads as tasks: the others write it all
        Slot& slot = job.slots[slotIndex];
        for (std::size_t chunk = nextChunk.fetch_add(1); chunk < plan.nChunks; chunk = nextChunk.fetch_add(1)) {
            if (!CompressChunk(job, slot, chunk)) {
                compressionFailed.store(true);
                turns.Stop();
                return;
            }
            if (!turns.WaitFor(chunk, slotIndex))
                return;
            adler = adler32_combine(adler, slot.nAdler, static_cast<z_off_t>(slot.nInput));
            if (!WriteIdat(file, slot, adler, chunk + 1 == plan.nChunks, error)) {
                turns.Stop();
                return;
            }
            turns.Done();
        }
    };
    // The job's record is the one thing RunTasks allocates, before any task
    // runs.
    try {
        pixels::RunTasks(plan.nThreads, task);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
    if (turns.Next() == plan.nChunks)
        return true;
    if (compressionFailed.load() && error.empty())
        error = "the compression failed";
    return false;
}

std::uint64_t PngIdatBytes(std::int32_t width, std::int32_t height, const PngOptions& options)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Besides the block: the job, its slots' records and deflaters, the
    // hand-over's waits, and the pool's queue and threads when this is its
    // first work.
    constexpr std::uint64_t kBookkeepingBytes = 64 * 1024;
    const ChunkPlan plan = PlanChunks(width, height, options);
    return plan.nThreads * plan.SlotBytes() + kBookkeepingBytes;
}

} // namespace imagefile
