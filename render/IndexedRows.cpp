// The row routines of indexed pictures: each index looked up in the
// palette, with vector forms where the processor has them.
#include "render/RowRoutines.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace render {

namespace {

// Each index's pixel copied from the palette's table (four bytes an entry,
// blue, green, red first), indexes nStep bytes apart.
void StoreIndexed(std::uint8_t* pBgr, const std::uint8_t* pIndexes, std::int64_t nStep, int n,
                  const std::uint8_t* pTable)
{
    for (int i = 0; i < n; ++i)
        std::memcpy(pBgr + 3 * i, pTable + 4 * pIndexes[nStep * i], 3);
}

#if defined(__x86_64__)
// Eight indexes at a time: their entries gathered at once, each entry's
// fourth byte dropped by one shuffle, and the 24 bytes stored as two
// pieces of 16 that overlap (the second reaches 4 bytes into the next
// pixels, written again by them). Returns how many pixels it did.
__attribute__((target("avx2"))) int StoreIndexedEights(std::uint8_t* pBgr, const std::uint8_t* pIndexes, int n,
                                                       const std::uint8_t* pTable)
{
    const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    const auto* table = reinterpret_cast<const int*>(pTable);
    int i = 0;
    for (; i + 10 <= n; i += 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pIndexes + i));
        const __m256i entries = _mm256_i32gather_epi32(table, _mm256_cvtepu8_epi32(eight), 4);
        const __m256i pixels = _mm256_shuffle_epi8(entries, drop);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pBgr + 3 * i), _mm256_castsi256_si128(pixels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pBgr + 3 * i + 12), _mm256_extracti128_si256(pixels, 1));
    }
    return i;
}

bool GathersAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// Where each byte of the three 64-byte pieces of 64 pixels' rows comes
// from: byte j of piece k is channel c = (64k + j) % 3 of pixel
// q = (64k + j) / 3. pickBlueGreen takes blue (c = 0) from the first
// table, green (c = 1) from the second (64 + q); redMask marks the red
// bytes, which pickRed (q) takes from the red plane.
struct ThreeWayPicks {
    std::uint8_t pickBlueGreen[3][64];
    std::uint8_t pickRed[3][64];
    std::uint64_t redMask[3];
};

ThreeWayPicks MakeThreeWayPicks()
{
    ThreeWayPicks picks{};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 64; ++j) {
            const int channel = (64 * k + j) % 3;
            const int pixel = (64 * k + j) / 3;
            picks.pickBlueGreen[k][j] = static_cast<std::uint8_t>(channel == 1 ? 64 + pixel : pixel);
            picks.pickRed[k][j] = static_cast<std::uint8_t>(pixel);
            if (channel == 2)
                picks.redMask[k] |= std::uint64_t{1} << j;
        }
    }
    return picks;
}

// 64 indexes at a time, where the processor permutes bytes across 64-byte
// registers: each channel's 256-entry plane of the palette is looked up by
// two permutes of 128 entries, the index's top bit choosing between them,
// and the three channel pieces are interleaved into the row by permutes
// too. Returns how many pixels it did.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int
StoreIndexedSixtyFours(std::uint8_t* pBgr, const std::uint8_t* pIndexes, int n, const std::uint8_t* pPlanes)
{
    static const ThreeWayPicks picks = MakeThreeWayPicks();
    __m512i tables[3][4];
    for (int c = 0; c < 3; ++c) {
        const std::uint8_t* plane = pPlanes + (2 - c) * kPaletteEntries; // blue, green, red
        for (int q = 0; q < 4; ++q)
            tables[c][q] = _mm512_loadu_si512(plane + 64 * q);
    }
    __m512i pickBlueGreen[3];
    __m512i pickRed[3];
    for (int k = 0; k < 3; ++k) {
        pickBlueGreen[k] = _mm512_loadu_si512(picks.pickBlueGreen[k]);
        pickRed[k] = _mm512_loadu_si512(picks.pickRed[k]);
    }
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i indexes = _mm512_loadu_si512(pIndexes + i);
        const __mmask64 upper = _mm512_movepi8_mask(indexes);
        __m512i channels[3];
        for (int c = 0; c < 3; ++c) {
            const __m512i lower = _mm512_permutex2var_epi8(tables[c][0], indexes, tables[c][1]);
            const __m512i higher = _mm512_permutex2var_epi8(tables[c][2], indexes, tables[c][3]);
            channels[c] = _mm512_mask_blend_epi8(upper, lower, higher);
        }
        for (int k = 0; k < 3; ++k) {
            const __m512i blueGreen = _mm512_permutex2var_epi8(channels[0], pickBlueGreen[k], channels[1]);
            const __m512i piece = _mm512_mask_permutexvar_epi8(blueGreen, picks.redMask[k], pickRed[k], channels[2]);
            _mm512_storeu_si512(pBgr + 3 * i + 64 * k, piece);
        }
    }
    return i;
}

bool BytePermutes()
{
    static const bool available = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    return available;
}
#else
int StoreIndexedEights(std::uint8_t*, const std::uint8_t*, int, const std::uint8_t*)
{
    return 0;
}

bool GathersAvailable()
{
    return false;
}

int StoreIndexedSixtyFours(std::uint8_t*, const std::uint8_t*, int, const std::uint8_t*)
{
    return 0;
}

bool BytePermutes()
{
    return false;
}
#endif

// One index a pixel, as the planes and the plain indexed rows hold them.
void StoreIndexedRun(std::uint8_t* pBgr, const std::uint8_t* pIndexes, int n, const RowContext& context)
{
    int done = BytePermutes() ? StoreIndexedSixtyFours(pBgr, pIndexes, n, context.palettePlanes.data()) : 0;
    if (GathersAvailable())
        done += StoreIndexedEights(pBgr + 3 * static_cast<std::ptrdiff_t>(done), pIndexes + done, n - done,
                                   context.palette.data());
    StoreIndexed(pBgr + 3 * static_cast<std::ptrdiff_t>(done), pIndexes + done, 1, n - done, context.palette.data());
}

} // namespace

void IndexedRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources, std::int64_t nFirst,
                int n)
{
    // The index is the first byte of the pixel; further channels (alpha)
    // are skipped by the step. Every index is looked up, none is
    // transparent.
    const std::uint8_t* p = pSources[0] + nFirst;
    if (context.nStep == 1)
        StoreIndexedRun(pBgr, p, n, context);
    else
        StoreIndexed(pBgr, p, context.nStep, n, context.palette.data());
}

void IndexedPlaneRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                     std::int64_t nFirst, int n)
{
    StoreIndexedRun(pBgr, pSources[0] + nFirst, n, context);
}

} // namespace render
