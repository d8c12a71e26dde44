// The row routines the converter's table picks from (render/RowConverter.h
// gives their contract). Each turns one kind of samples into the bitmap's
// bytes; none tests bounds: the converter hands them only pixels it has
// proven readable and writable.
#pragma once

#include "render/RowConverter.h"

namespace render {

// One byte a sample (8-bit pictures, and RGB at 16 bits, whose high bytes
// alone are kept), interleaved.
void GrayEightBitRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                     std::int64_t nFirst, int n);
void RgbEightBitRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                    std::int64_t nFirst, int n);
void CmykEightBitRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                     std::int64_t nFirst, int n);
void LabEightBitRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                    std::int64_t nFirst, int n);

// Indexed pictures of one index byte a pixel, interleaved (any depth: the
// index is the pixel's first byte) and from planes (render/IndexedRows.cpp).
void IndexedRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources, std::int64_t nFirst,
                int n);
void IndexedPlaneRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                     std::int64_t nFirst, int n);

// Samples of any width, interleaved (render/WideRows.cpp).
void GrayWideRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                 std::int64_t nFirst, int n);
void RgbWideRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources, std::int64_t nFirst,
                int n);
void CmykSixteenBitRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                       std::int64_t nFirst, int n);
void CmykWideRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                 std::int64_t nFirst, int n);
void LabWideRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources, std::int64_t nFirst,
                int n);

// One 8-bit plane a channel.
void GrayPlaneRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                  std::int64_t nFirst, int n);
void RgbPlaneRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                 std::int64_t nFirst, int n);
void CmykPlaneRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                  std::int64_t nFirst, int n);
void LabPlaneRow(const RowContext& context, std::uint8_t* pBgr, const std::uint8_t* const* pSources,
                 std::int64_t nFirst, int n);

// Writes n colours as the bitmap stores pixels: blue, green, red.
void StoreBgrRun(std::uint8_t* pBgr, const pixels::Rgb* pColors, int n);

// The colours of n pixels worked out in pieces that fit a buffer on the
// stack, in a loop of arithmetic alone that the compiler can turn into
// vector code, each piece then stored as one run.
template <typename ColorOf> void StoreColors(std::uint8_t* pBgr, int n, ColorOf colorOf)
{
    constexpr int kPiece = 256;
    pixels::Rgb colors[kPiece];
    for (int done = 0; done < n; done += kPiece) {
        const int count = n - done < kPiece ? n - done : kPiece;
        for (int i = 0; i < count; ++i)
            colors[i] = colorOf(done + i);
        StoreBgrRun(pBgr + 3 * static_cast<std::ptrdiff_t>(done), colors, count);
    }
}

} // namespace render
