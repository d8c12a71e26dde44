// Deflate of a PNG's filtered rows in chunks that join into one zlib
// stream: each chunk is primed with the 32 KiB before it and ends on a byte
// boundary (a sync flush; the last one closes the stream), so chunks can be
// compressed at the same time and written one after another. What a chunk
// becomes depends only on its bytes and the 32 KiB before it, never on the
// thread that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace imagefile {

// Bytes of the deflate history a chunk is primed with.
constexpr std::size_t kPngDictionaryBytes = 32 * 1024;

// Bytes a ChunkDeflater's zlib stream holds (window, hash chains and
// pending output for a 32 KiB window at memory level 9, and its state).
constexpr std::size_t kPngDeflaterBytes = 400 * 1024;

// The most bytes the compressed form of n input bytes can take.
std::size_t PngChunkBound(std::size_t n);

// The zlib header's two bytes for a level of the writer (1 to 12).
void PngZlibHeader(int level, std::uint8_t (&header)[2]);

class ChunkDeflater {
public:
    // memory (kPngDeflaterBytes, 16-byte aligned) holds the zlib stream and
    // outlives the deflater. Valid() tells whether the stream was made.
    ChunkDeflater(int level, std::uint8_t* memory);
    ~ChunkDeflater();
    ChunkDeflater(const ChunkDeflater&) = delete;
    ChunkDeflater& operator=(const ChunkDeflater&) = delete;

    bool Valid() const { return m_bValid; }

    // Compresses n bytes at data, primed with the dictionaryBytes before
    // data, into out (PngChunkBound(n) bytes); the last chunk closes the
    // stream. The compressed size, or 0 when zlib failed.
    std::size_t Compress(const std::uint8_t* data, std::size_t n, std::size_t dictionaryBytes, bool last,
                         std::uint8_t* out);

    // How zlib looks for repeats: its level and strategy, and for a
    // shortened search the most candidates it weighs at each byte (0: the
    // level's own number).
    struct Search {
        int nLevel;
        int nStrategy;
        int nChain = 0;
    };

private:
    std::size_t Deflate(Search search, const std::uint8_t* data, std::size_t n, std::size_t dictionaryBytes, int flush,
                        std::uint8_t* out, std::size_t capacity);
    // The smallest of the searches' output, left in out; 0 when zlib failed.
    // The searches from always on are tried only while the best so far is
    // small beside n.
    std::size_t Smallest(const Search* searches, std::size_t count, std::size_t always, const std::uint8_t* data,
                         std::size_t n, std::size_t dictionaryBytes, int flush, std::uint8_t* out);
    // 1 when samples of the n bytes at data say runs alone will do, 0 when
    // the full search may win, -1 when zlib failed; out is scratch.
    int SamplesFavourRuns(Search runs, Search sample, const std::uint8_t* data, std::size_t n,
                          std::size_t dictionaryBytes, std::uint8_t* out);

    static voidpf Allocate(voidpf opaque, uInt items, uInt size);
    static void Free(voidpf, voidpf) {}

    const int m_nLevel;
    std::uint8_t* m_pMemory;
    std::size_t m_nUsed = 0;
    z_stream m_stream{};
    bool m_bValid = false;
};

} // namespace imagefile
