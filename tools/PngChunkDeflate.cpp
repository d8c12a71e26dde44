#include "tools/PngChunkDeflate.h"

#include <algorithm>
#include <climits>

namespace {

// How a level looks for repeats. Filtered photographs deflate best and
// fastest with runs of one byte only (zlib's run-length strategy: on a noisy
// 4096 x 4096 photo 0.5 % smaller than a full search and 5 times faster);
// drawings, flat areas and gray stored as colour need the full search (up
// to 1.7 times smaller). Sampled levels compress a chunk's first bytes
// both ways and take the full search only when it wins clearly there;
// the slow levels compress each whole chunk both ways and keep the smaller.
enum class Choice { RunsOnly, Sampled, Both };

struct LevelPlan {
    int nZlibLevel; // of the full search
    Choice choice;
};

constexpr LevelPlan kLevels[] = {
    {1, Choice::RunsOnly},                                             // 1
    {4, Choice::Sampled},                                              // 2
    {6, Choice::Sampled},                                              // 3, the default
    {7, Choice::Sampled},  {8, Choice::Sampled}, {9, Choice::Sampled}, // 4 to 6
    {4, Choice::Both},     {5, Choice::Both},    {6, Choice::Both},    // 7 to 9
    {7, Choice::Both},     {8, Choice::Both},    {9, Choice::Both},    // 10 to 12
};

const LevelPlan& PlanOf(int level)
{
    const int last = static_cast<int>(sizeof kLevels / sizeof kLevels[0]);
    return kLevels[std::clamp(level, 1, last) - 1];
}

// The sample a sampled level judges a chunk by, and how much smaller the
// full search must make it (in percent) to be worth its time.
constexpr std::size_t kSampleBytes = 8 * 1024;
constexpr std::size_t kSearchMustReach = 97;

constexpr std::size_t kAlignment = 16;

} // namespace

std::size_t PngChunkBound(std::size_t n)
{
    // zlib's bound for any parameters, and room for the sync flush's empty
    // stored block and the end of the stream.
    return n + ((n + 7) >> 3) + ((n + 63) >> 6) + 5 + 16;
}

void PngZlibHeader(int level, BYTE (&header)[2])
{
    const LevelPlan& plan = PlanOf(level);
    // The level field as zlib fills it: a hint for recompressors only.
    const int search = plan.choice == Choice::RunsOnly ? 1 : plan.nZlibLevel;
    const unsigned flevel = search < 2 ? 0 : search < 6 ? 1 : search == 6 ? 2 : 3;
    header[0] = 0x78; // deflate with a 32 KiB window
    const unsigned flags = flevel << 6;
    header[1] = static_cast<BYTE>(flags + 31 - (header[0] * 256u + flags) % 31);
}

ChunkDeflater::ChunkDeflater(int level, BYTE* memory) : m_nLevel(level), m_pMemory(memory)
{
    m_stream.zalloc = Allocate;
    m_stream.zfree = Free;
    m_stream.opaque = this;
    // Memory level 9 holds twice the symbols of the default in a block: 0.1
    // to 0.2 % smaller files in the same time.
    m_bValid = deflateInit2(&m_stream, PlanOf(level).nZlibLevel, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
}

ChunkDeflater::~ChunkDeflater()
{
    if (m_bValid)
        deflateEnd(&m_stream);
}

// zlib's allocations come from the memory the deflater was given, so that
// the writer's whole footprint is one block it can count beforehand.
voidpf ChunkDeflater::Allocate(voidpf opaque, uInt items, uInt size)
{
    auto* self = static_cast<ChunkDeflater*>(opaque);
    const std::size_t bytes = (static_cast<std::size_t>(items) * size + kAlignment - 1) / kAlignment * kAlignment;
    if (bytes > kPngDeflaterBytes - self->m_nUsed)
        return Z_NULL;
    BYTE* at = self->m_pMemory + self->m_nUsed;
    self->m_nUsed += bytes;
    return at;
}

std::size_t ChunkDeflater::Deflate(Search search, const BYTE* data, std::size_t n, std::size_t dictionaryBytes,
                                   int flush, BYTE* out, std::size_t capacity)
{
    if (n > UINT_MAX || capacity > UINT_MAX || dictionaryBytes > kPngDictionaryBytes)
        return 0;
    if (deflateReset(&m_stream) != Z_OK || deflateParams(&m_stream, search.nLevel, search.nStrategy) != Z_OK)
        return 0;
    if (dictionaryBytes > 0 &&
        deflateSetDictionary(&m_stream, data - dictionaryBytes, static_cast<uInt>(dictionaryBytes)) != Z_OK)
        return 0;
    m_stream.next_in = const_cast<Bytef*>(data);
    m_stream.avail_in = static_cast<uInt>(n);
    m_stream.next_out = out;
    m_stream.avail_out = static_cast<uInt>(capacity);
    const int result = deflate(&m_stream, flush);
    // A sync flush that filled the output may have more to give: the bound
    // rules that out, and it is treated as a failure rather than trusted.
    const bool complete = flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK && m_stream.avail_out > 0;
    if (!complete || m_stream.avail_in != 0)
        return 0;
    return capacity - m_stream.avail_out;
}

std::size_t ChunkDeflater::Compress(const BYTE* data, std::size_t n, std::size_t dictionaryBytes, bool last, BYTE* out)
{
    const LevelPlan& plan = PlanOf(m_nLevel);
    const Search runs{1, Z_RLE};
    const Search full{plan.nZlibLevel, Z_DEFAULT_STRATEGY};
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    const std::size_t capacity = PngChunkBound(n);
    switch (plan.choice) {
    case Choice::RunsOnly: return Deflate(runs, data, n, dictionaryBytes, flush, out, capacity);
    case Choice::Sampled: {
        const std::size_t sample = std::min(n, kSampleBytes);
        const std::size_t byRuns = Deflate(runs, data, sample, dictionaryBytes, Z_SYNC_FLUSH, out, capacity);
        const std::size_t bySearch = Deflate(full, data, sample, dictionaryBytes, Z_SYNC_FLUSH, out, capacity);
        if (byRuns == 0 || bySearch == 0)
            return 0;
        const Search chosen = bySearch * 100 < byRuns * kSearchMustReach ? full : runs;
        return Deflate(chosen, data, n, dictionaryBytes, flush, out, capacity);
    }
    case Choice::Both: {
        // Runs are cheap to make again, so the full search goes second and
        // stays in out when it is no larger.
        const std::size_t byRuns = Deflate(runs, data, n, dictionaryBytes, flush, out, capacity);
        const std::size_t bySearch = Deflate(full, data, n, dictionaryBytes, flush, out, capacity);
        if (byRuns == 0 || bySearch == 0)
            return 0;
        return bySearch <= byRuns ? bySearch : Deflate(runs, data, n, dictionaryBytes, flush, out, capacity);
    }
    }
    return 0;
}
