// The one table of row routines and the walk over the rows.
#include "render/RowConverter.h"

#include "render/RowRoutines.h"
#include "render/ShowRule.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace render {

namespace {

constexpr std::int16_t kAnyDepth = 0;

struct RoutineEntry {
    std::int16_t nColorMode;
    std::int16_t nDepth; // or kAnyDepth
    SampleLayout layout;
    RowRoutine routine;
};

// Mode × depth × layout → routine; the first entry that fits decides.
// Duotone is shown as its gray channel (its inks are not used);
// multichannel as CMYK, with black from the fourth channel on.
constexpr SampleLayout kRows = SampleLayout::kInterleaved;
constexpr SampleLayout kPlanes = SampleLayout::kPlanes;
constexpr RoutineEntry kRoutines[] = {
    {ColorMode::kGrayscale, 8, kRows, GrayEightBitRow},
    {ColorMode::kGrayscale, kAnyDepth, kRows, GrayWideRow},
    {ColorMode::kGrayscale, 8, kPlanes, GrayPlaneRow},
    {ColorMode::kDuotone, 8, kRows, GrayEightBitRow},
    {ColorMode::kDuotone, kAnyDepth, kRows, GrayWideRow},
    {ColorMode::kDuotone, 8, kPlanes, GrayPlaneRow},
    {ColorMode::kIndexed, kAnyDepth, kRows, IndexedRow},
    {ColorMode::kIndexed, 8, kPlanes, IndexedPlaneRow},
    {ColorMode::kRgb, 8, kRows, RgbEightBitRow},
    {ColorMode::kRgb, 16, kRows, RgbEightBitRow}, // the high bytes alone are kept
    {ColorMode::kRgb, kAnyDepth, kRows, RgbWideRow},
    {ColorMode::kRgb, 8, kPlanes, RgbPlaneRow},
    {ColorMode::kCmyk, 8, kRows, CmykEightBitRow},
    {ColorMode::kCmyk, 16, kRows, CmykSixteenBitRow},
    {ColorMode::kCmyk, kAnyDepth, kRows, CmykWideRow},
    {ColorMode::kCmyk, 8, kPlanes, CmykPlaneRow},
    {ColorMode::kMultichannel, 8, kRows, CmykEightBitRow},
    {ColorMode::kMultichannel, 16, kRows, CmykSixteenBitRow},
    {ColorMode::kMultichannel, kAnyDepth, kRows, CmykWideRow},
    {ColorMode::kMultichannel, 8, kPlanes, CmykPlaneRow},
    {ColorMode::kLab, 8, kRows, LabEightBitRow},
    {ColorMode::kLab, kAnyDepth, kRows, LabWideRow},
    {ColorMode::kLab, 8, kPlanes, LabPlaneRow},
};

// A product of sizes, formed in 64 bits. A block longer than a 32-bit signed
// count cannot have been handed over, so such a product, like a negative
// one, means there is nothing to draw.
std::int64_t BlockBound(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d)
{
    std::int64_t product = 1;
    bool bOutside = false;
    for (const std::int64_t factor : {a, b, c, d}) {
        if (factor == 0)
            return 0;
        if (bOutside)
            continue;
        // |product| <= 2^31 and |factor| <= 2^31 here: no 64-bit overflow.
        product *= factor;
        bOutside =
            product > std::numeric_limits<std::int32_t>::max() || product < std::numeric_limits<std::int32_t>::min();
    }
    return bOutside || product < 0 ? 0 : product;
}

bool IsInkMode(std::int16_t nColorMode)
{
    return nColorMode == ColorMode::kCmyk || nColorMode == ColorMode::kMultichannel;
}

// Pixels are converted at most this many at a time where they must be
// clipped: into a buffer, then copied in as far as they lie inside.
constexpr int kClippedPiece = 256;

} // namespace

std::optional<CRowConverter> CRowConverter::Prepare(const SampleFormat& format)
{
    const std::int16_t mode = format.nColorMode;
    if (ChannelsShown(mode) == 0)
        return std::nullopt;
    // A picture without a colour-count resource (-1) is drawn from its
    // palette too; a count read as 0 or below keeps it white.
    if (mode == ColorMode::kIndexed && !PaletteShowable(format))
        return std::nullopt;
    if (mode == ColorMode::kMultichannel && format.nChannels < ChannelsShown(mode))
        return std::nullopt;

    const auto entry = std::find_if(std::begin(kRoutines), std::end(kRoutines), [&format](const RoutineEntry& e) {
        return e.nColorMode == format.nColorMode && e.layout == format.layout &&
               (e.nDepth == kAnyDepth || e.nDepth == format.nDepth);
    });
    if (entry == std::end(kRoutines))
        return std::nullopt;

    CRowConverter converter;
    converter.m_format = format;
    converter.m_routine = entry->routine;
    RowContext& context = converter.m_context;
    context.nDepth = format.nDepth;
    context.bBlack = mode == ColorMode::kCmyk || (mode == ColorMode::kMultichannel && format.nChannels >= 4);
    if (mode == ColorMode::kIndexed) {
        std::copy(format.pPalette, format.pPalette + kPaletteBytes, context.palettePlanes.begin());
        for (int entry = 0; entry < kPaletteEntries; ++entry) {
            context.palette[4 * entry] = format.pPalette[2 * kPaletteEntries + entry];
            context.palette[4 * entry + 1] = format.pPalette[kPaletteEntries + entry];
            context.palette[4 * entry + 2] = format.pPalette[entry];
        }
    }
    const int samplesRead = IsInkMode(mode) ? (context.bBlack ? 4 : 3) : ChannelsShown(mode);
    if (format.layout == SampleLayout::kPlanes) {
        // Every plane read must be there.
        if (format.nChannels < samplesRead)
            return std::nullopt;
        return converter;
    }
    context.nSampleBytes = StoredSampleBytes(mode, format.nDepth);
    context.nStep = static_cast<std::int64_t>(format.nChannels) * context.nSampleBytes;
    // The index is one byte of the pixel, whatever the depth.
    converter.m_nPixelBytes = mode == ColorMode::kIndexed ? 1 : samplesRead * context.nSampleBytes;
    return converter;
}

void CRowConverter::ConvertRows(const pixels::Picture& picture, const std::uint8_t* const* pSources,
                                std::int32_t nFirstRow, std::int32_t nRows) const
{
    if (!picture.HasPixels() || picture.nPixelBytes != 3 || pSources == nullptr)
        return;
    const std::int32_t width = m_format.nWidth;
    // How many pixels to draw and how far apart their samples lie.
    std::int64_t pixels = 0;
    std::int64_t advance = 1;
    if (m_format.layout == SampleLayout::kPlanes) {
        if (width > 0 && nRows > 0)
            pixels = static_cast<std::int64_t>(width) * nRows;
    } else {
        if (pSources[0] == nullptr)
            return;
        // The offsets 0, step, ... up to the last one whose reads fit.
        const std::int64_t bound = BlockBound(nRows, m_format.nChannels, m_context.nSampleBytes, width);
        advance = m_context.nStep;
        if (bound > 0 && advance > 0 && m_nPixelBytes > 0 && m_nPixelBytes <= bound)
            pixels = (bound - m_nPixelBytes) / advance + 1;
    }
    if (pixels == 0)
        return;

    // A row of width pixels at a time (one pixel a row for a width below
    // 1), rows from nFirstRow on; rows and columns outside the picture are
    // clipped. At most INT32_MAX pixels, so the row number fits 64 bits
    // whatever nFirstRow is.
    const std::int64_t rowPixels = std::max<std::int32_t>(width, 1);
    std::int64_t offset = 0;
    std::uint8_t clipped[3 * kClippedPiece];
    for (std::int64_t y = nFirstRow; pixels > 0; ++y) {
        const int n = static_cast<int>(std::min(pixels, rowPixels));
        if (y >= 0 && y < picture.nHeight) {
            std::uint8_t* row = picture.Row(static_cast<std::int32_t>(y));
            if (n <= picture.nWidth) {
                m_routine(m_context, row, pSources, offset, n);
            } else {
                // Converted a piece at a time; only what lies inside is kept.
                for (int x = 0; x < picture.nWidth; x += kClippedPiece) {
                    const int count = std::min(picture.nWidth - x, kClippedPiece);
                    m_routine(m_context, clipped, pSources, offset + x * advance, count);
                    std::memcpy(row + 3 * static_cast<std::size_t>(x), clipped, 3 * static_cast<std::size_t>(count));
                }
            }
        }
        offset += n * advance;
        pixels -= n;
    }
}

} // namespace render
