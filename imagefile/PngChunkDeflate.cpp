#include "imagefile/PngChunkDeflate.h"

#include <algorithm>
#include <climits>

namespace imagefile {

namespace {

// How a level looks for repeats. Filtered photographs deflate best and
// fastest with runs of one byte only (zlib's run-length strategy: on a noisy
// 4096 x 4096 photo 0.5 % smaller than a full search and 5 times faster);
// drawings, flat areas and gray stored as colour need the full search (up
// to 1.7 times smaller). Sampled levels compress samples of a chunk both
// ways and compress the whole chunk with runs only when they win clearly
// there, otherwise both ways, keeping the smaller; the slow levels compress
// every chunk both ways, and the slowest every way it has.
enum class Choice { RunsOnly, Sampled, Both, Every };

using Search = ChunkDeflater::Search;

struct LevelPlan {
    Search full;      // the full search on a chunk
    int nSampleLevel; // of the full search on the samples
    // Sampled: runs alone when the full search makes the samples no smaller
    // than this share (in percent) of what runs make of them.
    std::size_t nSearchMustReach;
    Choice choice;
};

// The default's full search: zlib's slowest level weighing 256 candidates a
// byte instead of 4096, fewer once a match of 4 is found, and taking a
// match of 4 without looking on. On gray drawings it keeps most of what
// level 9 gains over level 6 (a 200 x 200 gray curve: 34.1 KB, level 9
// 33.4, level 6 37.8) in little more than level 6's time (10 ms, level 9
// 32, level 6 6), and it runs only where runs do not win clearly, which
// leaves photographs as fast. The samples are judged at level 6, which
// tells the two apart as well. Levels 4 to 6 search at level 9 in full and
// on more chunks.
constexpr int kShortGood = 4;   // a match this long quarters the search
constexpr int kShortLazy = 4;   // a match this long is taken without looking on
constexpr int kShortNice = 258; // a match this long ends the search

constexpr Search Full(int level)
{
    return {level, Z_DEFAULT_STRATEGY, 0};
}

// Level 9 weighing at most chain candidates a byte.
constexpr Search Short(int chain)
{
    return {9, Z_DEFAULT_STRATEGY, chain};
}

constexpr Search kDefaultSearch = Short(256);

// By level of the writer, 1 to 12. From 7 on the searches are longer than
// the default's, so that a slower level is not larger on drawings.
constexpr LevelPlan kLevels[] = {
    {Full(1), 1, 0, Choice::RunsOnly},        // 1
    {Full(4), 4, 97, Choice::Sampled},        // 2
    {kDefaultSearch, 6, 97, Choice::Sampled}, // 3, the default
    {Full(9), 6, 100, Choice::Sampled},       // 4
    {Full(9), 6, 103, Choice::Sampled},       // 5
    {Full(9), 6, 106, Choice::Sampled},       // 6
    {Short(256), 6, 0, Choice::Both},         // 7
    {Short(512), 6, 0, Choice::Both},         // 8
    {Short(1024), 6, 0, Choice::Both},        // 9
    {Short(2048), 6, 0, Choice::Both},        // 10
    {Full(9), 6, 0, Choice::Both},            // 11
    {Full(9), 6, 0, Choice::Every},           // 12
};

const LevelPlan& PlanOf(int level)
{
    const int last = static_cast<int>(sizeof kLevels / sizeof kLevels[0]);
    return kLevels[std::clamp(level, 1, last) - 1];
}

// The samples a sampled level judges a chunk by: its first bytes, and while
// runs make less than kSampleTells of those (flat areas, which either way
// compresses to almost nothing), slices further on, up to kSampleSlices
// spread over the chunk. Samples that never tell send the chunk both ways,
// which costs little on data that compresses so well.
constexpr std::size_t kSampleBytes = 8 * 1024;
constexpr std::size_t kSampleSlices = 4;
constexpr std::size_t kSampleTells = 512;

// A chunk this small (a small picture, or a picture's last few rows) is
// compressed every way and the smallest kept: a byte there is a share of
// the file.
constexpr std::size_t kTinyChunkBytes = 16 * 1024;

// A chunk that the shortened search makes this many times smaller is
// mostly long matches, which end zlib's full search early: there it costs
// little more (a white picture with lines: 12 ns a byte, the shortened
// search 6) and finds repeats the shortened one misses behind long chains
// of equal bytes (9.3 KB against 12.0).
constexpr std::size_t kLongMatchesShare = 64;

constexpr std::size_t kAlignment = 16;

} // namespace

std::size_t PngChunkBound(std::size_t n)
{
    // zlib's bound for any parameters, and room for the sync flush's empty
    // stored block and the end of the stream.
    return n + ((n + 7) >> 3) + ((n + 63) >> 6) + 5 + 16;
}

void PngZlibHeader(int level, std::uint8_t (&header)[2])
{
    const LevelPlan& plan = PlanOf(level);
    // The level field as zlib fills it: a hint for recompressors only.
    const int search = plan.choice == Choice::RunsOnly ? 1 : plan.full.nLevel;
    const unsigned flevel = search < 2 ? 0 : search < 6 ? 1 : search == 6 ? 2 : 3;
    header[0] = 0x78; // deflate with a 32 KiB window
    const unsigned flags = flevel << 6;
    header[1] = static_cast<std::uint8_t>(flags + 31 - (header[0] * 256u + flags) % 31);
}

ChunkDeflater::ChunkDeflater(int level, std::uint8_t* memory) : m_nLevel(level), m_pMemory(memory)
{
    m_stream.zalloc = Allocate;
    m_stream.zfree = Free;
    m_stream.opaque = this;
    // Memory level 9 holds twice the symbols of the default in a block: 0.1
    // to 0.2 % smaller files in the same time.
    m_bValid = deflateInit2(&m_stream, PlanOf(level).full.nLevel, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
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
    std::uint8_t* at = self->m_pMemory + self->m_nUsed;
    self->m_nUsed += bytes;
    return at;
}

std::size_t ChunkDeflater::Deflate(Search search, const std::uint8_t* data, std::size_t n, std::size_t dictionaryBytes,
                                   int flush, std::uint8_t* out, std::size_t capacity)
{
    if (n > UINT_MAX || capacity > UINT_MAX || dictionaryBytes > kPngDictionaryBytes)
        return 0;
    if (deflateReset(&m_stream) != Z_OK || deflateParams(&m_stream, search.nLevel, search.nStrategy) != Z_OK)
        return 0;
    if (search.nChain > 0 && deflateTune(&m_stream, kShortGood, kShortLazy, kShortNice, search.nChain) != Z_OK)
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

std::size_t ChunkDeflater::Smallest(const Search* searches, std::size_t count, std::size_t always,
                                    const std::uint8_t* data, std::size_t n, std::size_t dictionaryBytes, int flush,
                                    std::uint8_t* out)
{
    // Each try overwrites out, so the best is made again unless it came
    // last: the searches go cheapest first and the likeliest winner last.
    const std::size_t capacity = PngChunkBound(n);
    std::size_t best = 0;
    std::size_t bestSize = 0;
    std::size_t tried = 0;
    for (; tried < count; ++tried) {
        if (tried >= always && bestSize > n / kLongMatchesShare)
            break;
        const std::size_t size = Deflate(searches[tried], data, n, dictionaryBytes, flush, out, capacity);
        if (size == 0)
            return 0;
        if (tried == 0 || size <= bestSize) {
            best = tried;
            bestSize = size;
        }
    }
    return best + 1 == tried ? bestSize : Deflate(searches[best], data, n, dictionaryBytes, flush, out, capacity);
}

int ChunkDeflater::SamplesFavourRuns(Search runs, Search sample, const std::uint8_t* data, std::size_t n,
                                     std::size_t dictionaryBytes, std::uint8_t* out)
{
    const std::size_t capacity = PngChunkBound(n);
    std::size_t byRuns = 0;
    std::size_t bySearch = 0;
    for (std::size_t slice = 0; slice < kSampleSlices && byRuns < kSampleTells; ++slice) {
        const std::size_t at = n / kSampleSlices * slice;
        const std::size_t size = std::min(n - at, kSampleBytes);
        const std::size_t primer = std::min(kPngDictionaryBytes, dictionaryBytes + at);
        const std::size_t r = Deflate(runs, data + at, size, primer, Z_SYNC_FLUSH, out, capacity);
        const std::size_t s = Deflate(sample, data + at, size, primer, Z_SYNC_FLUSH, out, capacity);
        if (r == 0 || s == 0)
            return -1;
        byRuns += r;
        bySearch += s;
    }
    return byRuns >= kSampleTells && bySearch * 100 >= byRuns * PlanOf(m_nLevel).nSearchMustReach ? 1 : 0;
}

std::size_t ChunkDeflater::Compress(const std::uint8_t* data, std::size_t n, std::size_t dictionaryBytes, bool last,
                                    std::uint8_t* out)
{
    const LevelPlan& plan = PlanOf(m_nLevel);
    const Search runs{1, Z_RLE};
    const Search full = plan.full;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    if ((n <= kTinyChunkBytes && plan.choice != Choice::RunsOnly) || plan.choice == Choice::Every) {
        const Search every[] = {runs, Full(4), Full(6), Full(9)};
        const std::size_t count = sizeof every / sizeof every[0];
        return Smallest(every, count, count, data, n, dictionaryBytes, flush, out);
    }
    // A shortened search may be followed by the full one where it cost little.
    const Search both[] = {runs, full, Full(9)};
    const std::size_t bothCount = full.nChain > 0 ? 3 : 2;
    switch (plan.choice) {
    case Choice::RunsOnly: return Deflate(runs, data, n, dictionaryBytes, flush, out, PngChunkBound(n));
    case Choice::Sampled: {
        const int favoursRuns = SamplesFavourRuns(runs, Full(plan.nSampleLevel), data, n, dictionaryBytes, out);
        if (favoursRuns < 0)
            return 0;
        if (favoursRuns > 0)
            return Deflate(runs, data, n, dictionaryBytes, flush, out, PngChunkBound(n));
        return Smallest(both, bothCount, 2, data, n, dictionaryBytes, flush, out);
    }
    case Choice::Both: return Smallest(both, bothCount, 2, data, n, dictionaryBytes, flush, out);
    case Choice::Every: break; // done above
    }
    return 0;
}

} // namespace imagefile
