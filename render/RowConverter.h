// Rows of samples into the display bitmap. A decoder describes its samples
// once (render/SampleFormat.h); Prepare picks the one row routine that
// turns such samples into the bitmap's bytes, and ConvertRows then walks
// the rows it is handed, a band or the whole picture at a time.
#pragma once

#include "pixels/Color.h"
#include "pixels/Picture.h"
#include "render/SampleFormat.h"

#include <array>
#include <cstdint>
#include <optional>

namespace render {

// What a row routine needs to know of the samples besides where they are.
struct RowContext {
    std::int64_t nStep = 0;        // interleaved: bytes from one pixel to the next
    std::int64_t nSampleBytes = 0; // interleaved: bytes of one stored sample
    std::int16_t nDepth = 0;
    bool bBlack = false; // CMYK and multichannel: a black channel is read
    // Indexed: each palette entry as the bitmap stores it, blue, green and
    // red, in four bytes (the fourth 0).
    std::array<std::uint8_t, 4 * kPaletteEntries> palette{};
    // Indexed: the palette as the file gives it, 256 red, 256 green, 256
    // blue.
    std::array<std::uint8_t, kPaletteBytes> palettePlanes{};
};

// Writes n pixels (n >= 1) as blue, green, red into pBgr. Interleaved
// samples: the first pixel's samples start at pSources[0] + nFirst.
// Planes: pixel i is sample nFirst + i of each plane pSources[c].
using RowRoutine = void (*)(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                            std::int64_t nFirst, int n);

class CRowConverter {
public:
    // The converter for samples of this description; nothing when the
    // conversion draws nothing of them: a mode it does not show, indexed
    // without a usable palette, multichannel of fewer than three channels,
    // planes of other than one byte a sample or fewer than it reads.
    static std::optional<CRowConverter> Prepare(const SampleFormat& format);

    // Draws nRows rows of samples as picture rows nFirstRow on into a
    // 3-byte picture; rows and columns outside it are clipped. Interleaved:
    // pSources[0] is a block of exactly those rows, and a pixel is drawn
    // only when every byte it reads lies inside the block (a damaged header
    // that promises fewer channels than the mode reads leaves the last
    // pixels as they were). Planes: pSources[c] holds nRows x width samples
    // of channel c. The rows only are written, so several threads may draw
    // disjoint rows of one picture at once.
    void ConvertRows(const pixels::Picture& picture, const std::uint8_t* const* pSources, std::int32_t nFirstRow,
                     std::int32_t nRows) const;

    // Whether a row costs more to convert than to read: Lab, whose colour
    // arithmetic is slower than the memory, so that spreading plain rows
    // over threads pays only for it.
    bool ConvertsSlowly() const { return m_format.nColorMode == ColorMode::kLab; }

private:
    CRowConverter() = default;

    SampleFormat m_format;
    RowContext m_context;
    std::int64_t m_nPixelBytes = 0; // interleaved: bytes a pixel reads
    RowRoutine m_routine = nullptr;
};

} // namespace render
