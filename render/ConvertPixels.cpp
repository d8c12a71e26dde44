// The pixel conversion: walks the sample block (or a band of rows of it)
// pixel by pixel and writes each pixel's colour into the display bitmap, by
// colour mode.
//
// The block is exactly as long as the branch's loop bound, so every read is
// checked against that bound once, before the loop: a pixel is drawn only
// when all the bytes it reads lie inside the block. With as many channels as
// the mode reads that is every pixel; a damaged header that promises fewer
// leaves the last pixels white instead of reading past the block.
#include "platform/core/gdi.h"
#include "psd/BigEndian.h"
#include "psd/PsdDocument.h"
#include "psd/ShowRule.h"
#include "render/CmykFormula.h"
#include "render/LabFast.h"
#include "render/PixelRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace {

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

// A sample's bytes, most significant first, as a 32-bit signed value; wider
// samples keep their last four bytes.
inline std::int32_t SampleValue(const BYTE* p, int nWidth)
{
    return static_cast<std::int32_t>(BigEndian::Assemble(p, static_cast<std::size_t>(nWidth)));
}

// Runs body with the sample width as a compile-time constant for the widths
// that pictures have (8 and 16 bits), so that the pixel loops read samples
// without a loop or a branch; other widths get the general reading. The
// branches give the constant the name of the width it stands for, so that
// their rules read as before.
template <typename Body> void WithSampleWidth(int nWidth, Body body)
{
    switch (nWidth) {
    case 1: body(std::integral_constant<int, 1>{}); break;
    case 2: body(std::integral_constant<int, 2>{}); break;
    default: body(nWidth); break;
    }
}

inline BYTE LowByte(std::int32_t value)
{
    return static_cast<BYTE>(value & 0xFF);
}

// The one pixel walk of every branch. It is driven by the byte offset and
// the position follows it: x runs across a row of nWidth pixels (one pixel a
// row for a width below 1, where x wraps at once), then y moves on from
// nFirstRow, the picture row the block starts at, and a position outside the
// bitmap is clipped by SetPixel. nPixelBytes is how far the colour rule
// reads from an offset; only offsets whose reads end inside the block are
// visited. drawRun(hdc, p, x, y, n) draws the n pixels from offset p on,
// nStep bytes apart, from position (x, y) rightwards.
template <typename DrawRun>
void WalkPixels(HDC hdc, const BYTE* pSamples, std::int64_t nBound, std::int64_t nStep, std::int64_t nPixelBytes,
                std::int32_t nWidth, int nFirstRow, int nMostInRun, DrawRun drawRun)
{
    if (nBound <= 0 || nStep <= 0 || nPixelBytes <= 0 || nPixelBytes > nBound)
        return;
    // The offsets 0, nStep, ... up to the last one whose reads fit. At most
    // INT32_MAX of them, so y cannot overflow.
    std::int64_t nPixels = (nBound - nPixelBytes) / nStep + 1;
    const std::int64_t nRowPixels = std::max<std::int32_t>(nWidth, 1);
    platform::DrawThroughLocalContext(hdc, [&](HDC local) {
        const BYTE* p = pSamples;
        for (int y = nFirstRow; nPixels > 0; ++y) {
            const int nRow = static_cast<int>(std::min(nPixels, nRowPixels));
            for (int x = 0; x < nRow;) {
                const int n = std::min(nRow - x, nMostInRun);
                drawRun(local, p, x, y, n);
                p += n * nStep;
                x += n;
            }
            nPixels -= nRow;
        }
    });
}

// Every pixel through colorOf(p), set as soon as it is worked out.
template <typename ColorOf>
void DrawPixels(HDC hdc, const BYTE* pSamples, std::int64_t nBound, std::int64_t nStep, std::int64_t nPixelBytes,
                std::int32_t nWidth, int nFirstRow, ColorOf colorOf)
{
    WalkPixels(hdc, pSamples, nBound, nStep, nPixelBytes, nWidth, nFirstRow, std::numeric_limits<int>::max(),
               [nStep, &colorOf](HDC local, const BYTE* p, int x, int y, int n) {
                   for (const int end = x + n; x < end; ++x, p += nStep)
                       SetPixel(local, x, y, colorOf(p));
               });
}

// Every pixel of one byte a sample whose first three bytes are red, green
// and blue, nStep bytes apart: each run goes into the row at once.
template <std::int64_t nStep>
void DrawRgbRuns(HDC hdc, const BYTE* pSamples, std::int64_t nBound, std::int32_t nWidth, int nFirstRow)
{
    WalkPixels(hdc, pSamples, nBound, nStep, 3, nWidth, nFirstRow, std::numeric_limits<int>::max(),
               [](HDC local, const BYTE* p, int x, int y, int n) {
                   render::SetRgbSampleRun(local, x, y, p, static_cast<int>(nStep), n);
               });
}

// Every pixel of one 8-bit gray sample: each run goes into the row at once.
void DrawGrayRuns(HDC hdc, const BYTE* pSamples, std::int64_t nBound, std::int32_t nWidth, int nFirstRow)
{
    WalkPixels(hdc, pSamples, nBound, 1, 1, nWidth, nFirstRow, std::numeric_limits<int>::max(),
               [](HDC local, const BYTE* p, int x, int y, int n) { render::SetGrayRun(local, x, y, p, n); });
}

// Every pixel through colorOf(p) too, but the colours of up to 256 pixels of
// a row are worked out first, in a loop of arithmetic alone that the
// compiler turns into vector code, and then set as one run. For colour rules
// that cost more than setting the pixel; nStep is a compile-time constant
// here, so that the samples' loads vectorise as well.
template <std::int64_t nStep, typename ColorOf>
void DrawPixelsInBatches(HDC hdc, const BYTE* pSamples, std::int64_t nBound, std::int64_t nPixelBytes,
                         std::int32_t nWidth, int nFirstRow, ColorOf colorOf)
{
    constexpr int kBatch = 256;
    COLORREF colors[kBatch];
    WalkPixels(hdc, pSamples, nBound, nStep, nPixelBytes, nWidth, nFirstRow, kBatch,
               [&colors, &colorOf](HDC local, const BYTE* p, int x, int y, int n) {
                   for (int i = 0; i < n; ++i)
                       colors[i] = colorOf(p + i * nStep);
                   render::SetPixelRun(local, x, y, colors, n);
               });
}

// Lab pixels a row piece at a time: labOf(p, L, a, b) turns a pixel's
// samples into its Lab value, the piece's colours come from the batch form
// of the Lab formula (render/LabFast.h), and then are set as one run.
constexpr int kLabBatch = 256;

template <typename LabOf>
void DrawLabPixels(HDC hdc, const BYTE* pSamples, std::int64_t nBound, std::int64_t nStep, std::int64_t nPixelBytes,
                   std::int32_t nWidth, int nFirstRow, LabOf labOf)
{
    std::int32_t L[kLabBatch];
    std::int32_t a[kLabBatch];
    std::int32_t b[kLabBatch];
    COLORREF colors[kLabBatch];
    WalkPixels(hdc, pSamples, nBound, nStep, nPixelBytes, nWidth, nFirstRow, kLabBatch,
               [&](HDC local, const BYTE* p, int x, int y, int n) {
                   for (int i = 0; i < n; ++i)
                       labOf(p + i * nStep, L[i], a[i], b[i]);
                   render::LabToLimitedColors(L, a, b, n, colors);
                   render::SetPixelRun(local, x, y, colors, n);
               });
}

} // namespace

void CPsdDocument::ConvertPixels(const BYTE* pSamples)
{
    ConvertPixelRows(pSamples, 0, m_header.nHeight);
}

void CPsdDocument::ConvertPixelRows(const BYTE* pSamples, std::int32_t nFirstRow, std::int32_t nRows)
{
    if (pSamples == nullptr || m_hBitmap == nullptr)
        return;

    const std::int32_t nWidth = m_header.nWidth;
    const std::int16_t nChannels = m_header.nChannels;
    const std::int16_t nDepth = m_header.nDepth;
    const std::int16_t nBytesPerSample = static_cast<std::int16_t>(nDepth / 8);
    const std::int64_t nSampleByteCount = BlockBound(nRows, nChannels, nBytesPerSample, nWidth);

    const std::int16_t nMode = m_header.nColorMode;
    if (ChannelsShown(nMode) == 0)
        return;

    HDC hdc = CreateCompatibleDC(nullptr);
    if (hdc == nullptr)
        return;
    HGDIOBJ hPrevious = SelectObject(hdc, m_hBitmap);

    const int s = nBytesPerSample;
    const std::int64_t nStep = static_cast<std::int64_t>(nChannels) * s;

    switch (nMode) {
    case ColorMode::kGrayscale:
    case ColorMode::kDuotone: { // shown as its gray channel: its inks are not used
        // One 8-bit channel: the grays go into the rows a run at a time.
        if (nDepth == 8 && nStep == 1) {
            DrawGrayRuns(hdc, pSamples, nSampleByteCount, nWidth, nFirstRow);
            break;
        }
        // 16-bit gray shows its high byte.
        const int nShift = nDepth == 16 ? 8 : 0;
        WithSampleWidth(s, [&](auto s) {
            DrawPixels(hdc, pSamples, nSampleByteCount, nStep, s, nWidth, nFirstRow, [s, nShift](const BYTE* p) {
                const BYTE gray =
                    LowByte(static_cast<std::int32_t>(static_cast<std::uint32_t>(SampleValue(p, s)) >> nShift));
                return RGB(gray, gray, gray);
            });
        });
        break;
    }
    case ColorMode::kIndexed: {
        // A picture without a colour-count resource (-1) is drawn from its
        // palette too; a count read as 0 or below keeps it white.
        if (!PaletteShowable(m_colorModeData, m_nColorCount))
            break;
        const BYTE* pPalette = m_colorModeData.pData;
        // The index is the first byte of the pixel; further channels (alpha)
        // are skipped by the step. Every index is looked up, none is
        // transparent.
        const auto colorOf = [pPalette](const BYTE* p) {
            const int index = p[0];
            return RGB(pPalette[index], pPalette[kPaletteEntries + index], pPalette[2 * kPaletteEntries + index]);
        };
        if (nStep == 1)
            DrawPixelsInBatches<1>(hdc, pSamples, nSampleByteCount, 1, nWidth, nFirstRow, colorOf);
        else
            DrawPixels(hdc, pSamples, nSampleByteCount, nStep, 1, nWidth, nFirstRow, colorOf);
        break;
    }
    case ColorMode::kRgb: { // at 16 bits the block holds the high byte of each sample
        const int w = nBytesPerSample == 2 ? 1 : s;
        const std::int64_t nRgbStep = static_cast<std::int64_t>(nChannels) * w;
        const std::int64_t nBound = BlockBound(nRows, nWidth, nChannels, w);
        // One byte a sample in steps of three or four: the samples go into
        // the rows a run at a time.
        if (w == 1 && nRgbStep == 3) {
            DrawRgbRuns<3>(hdc, pSamples, nBound, nWidth, nFirstRow);
            break;
        }
        if (w == 1 && nRgbStep == 4) {
            DrawRgbRuns<4>(hdc, pSamples, nBound, nWidth, nFirstRow);
            break;
        }
        WithSampleWidth(w, [&](auto w) {
            DrawPixels(hdc, pSamples, nBound, nRgbStep, 3 * static_cast<std::int64_t>(w), nWidth, nFirstRow,
                       [w](const BYTE* p) {
                           return RGB(LowByte(SampleValue(p, w)), LowByte(SampleValue(p + w, w)),
                                      LowByte(SampleValue(p + 2 * w, w)));
                       });
        });
        break;
    }
    case ColorMode::kCmyk:
    case ColorMode::kMultichannel: { // cyan, magenta, yellow and, from four channels on, black
        if (nMode == ColorMode::kMultichannel && nChannels < ChannelsShown(nMode))
            break;
        // A sample of 0 is full ink. The divisor is 2^depth, so the largest
        // sample leaves 1/2^depth of ink: 8-bit white shows as 253.
        const double scale = 1.0 / std::pow(2.0, nDepth);
        const bool bBlack = nMode == ColorMode::kCmyk || nChannels >= 4;
        const int nInks = bBlack ? 4 : 3;
        if (nDepth == 8) {
            // The formula in its exact integer form (render/CmykFormula.h),
            // in batches when the pixels have no further channels (the step
            // is then a constant), else pixel by pixel. Loops of their own
            // for pictures without black: deciding inside the loop costs as
            // much again.
            const auto level = [](std::uint32_t ink, std::uint32_t blackShare) {
                return static_cast<BYTE>(render::CmykLevelFromEightBitSamples(ink, blackShare));
            };
            const auto withBlack = [level](const BYTE* p) {
                const std::uint32_t blackShare = p[3] * 255u;
                return RGB(level(p[0], blackShare), level(p[1], blackShare), level(p[2], blackShare));
            };
            const auto withoutBlack = [level](const BYTE* p) {
                using render::kNoBlackShare;
                return RGB(level(p[0], kNoBlackShare), level(p[1], kNoBlackShare), level(p[2], kNoBlackShare));
            };
            if (bBlack && nStep == 4)
                DrawPixelsInBatches<4>(hdc, pSamples, nSampleByteCount, nInks, nWidth, nFirstRow, withBlack);
            else if (bBlack)
                DrawPixels(hdc, pSamples, nSampleByteCount, nStep, nInks, nWidth, nFirstRow, withBlack);
            else if (nStep == 3)
                DrawPixelsInBatches<3>(hdc, pSamples, nSampleByteCount, nInks, nWidth, nFirstRow, withoutBlack);
            else
                DrawPixels(hdc, pSamples, nSampleByteCount, nStep, nInks, nWidth, nFirstRow, withoutBlack);
            break;
        }
        if (nDepth == 16) {
            // The formula in its exact integer form (render/CmykFormula.h).
            const auto noBlack = static_cast<std::uint32_t>(1) << nDepth;
            WithSampleWidth(s, [&](auto s) {
                DrawPixels(hdc, pSamples, nSampleByteCount, nStep, static_cast<std::int64_t>(nInks) * s, nWidth,
                           nFirstRow, [s, nDepth, bBlack, noBlack](const BYTE* p) {
                               const auto black =
                                   bBlack ? static_cast<std::uint32_t>(SampleValue(p + 3 * s, s)) : noBlack;
                               const auto level = [black, nDepth](std::int32_t ink) {
                                   return static_cast<BYTE>(
                                       render::CmykLevelFromSamples(static_cast<std::uint32_t>(ink), black, nDepth));
                               };
                               return RGB(level(SampleValue(p, s)), level(SampleValue(p + s, s)),
                                          level(SampleValue(p + 2 * s, s)));
                           });
            });
            break;
        }
        WithSampleWidth(s, [&](auto s) {
            DrawPixels(hdc, pSamples, nSampleByteCount, nStep, static_cast<std::int64_t>(nInks) * s, nWidth, nFirstRow,
                       [s, scale, bBlack](const BYTE* p) {
                           const double c = 1.0 - static_cast<double>(SampleValue(p, s)) * scale;
                           const double m = 1.0 - static_cast<double>(SampleValue(p + s, s)) * scale;
                           const double y = 1.0 - static_cast<double>(SampleValue(p + 2 * s, s)) * scale;
                           // Three channels mean no black ink, not a zero sample (full black).
                           const double k = bBlack ? 1.0 - static_cast<double>(SampleValue(p + 3 * s, s)) * scale : 0.0;
                           int red = 0;
                           int green = 0;
                           int blue = 0;
                           render::CmykToRgb(c, m, y, k, red, green, blue);
                           return render::LimitedRgb(red, green, blue);
                       });
        });
        break;
    }
    case ColorMode::kLab: {
        if (nDepth == 8) {
            WalkPixels(hdc, pSamples, nSampleByteCount, nStep, 3, nWidth, nFirstRow, kLabBatch,
                       [nStep](HDC local, const BYTE* p, int x, int y, int n) {
                           COLORREF colors[kLabBatch];
                           render::LabSamplesToLimitedColors(p, nStep, n, colors);
                           render::SetPixelRun(local, x, y, colors, n);
                       });
            break;
        }
        // The lightness scale maps the largest sample to 99, never 100.
        const double range = std::pow(2.0, nDepth);
        const double lightnessScale = 1.0 / (range * 0.01);
        const double chromaScale = 1.0 / (range * 0.00390625);
        WithSampleWidth(s, [&](auto s) {
            DrawLabPixels(
                hdc, pSamples, nSampleByteCount, nStep, 3 * static_cast<std::int64_t>(s), nWidth, nFirstRow,
                [s, lightnessScale, chromaScale](const BYTE* p, std::int32_t& L, std::int32_t& a, std::int32_t& b) {
                    // Through single precision, which is exact for 8- and 16-bit samples.
                    const double vL = static_cast<float>(SampleValue(p, s));
                    const double va = static_cast<float>(SampleValue(p + s, s));
                    const double vb = static_cast<float>(SampleValue(p + 2 * s, s));
                    L = static_cast<int>(vL * lightnessScale);
                    a = static_cast<int>(va * chromaScale - 128.0);
                    b = static_cast<int>(vb * chromaScale - 128.0);
                });
        });
        break;
    }
    default: break;
    }

    if (hPrevious != nullptr)
        SelectObject(hdc, hPrevious);
    DeleteDC(hdc);
}
