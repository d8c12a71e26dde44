// The document's drawing operations, forwarded into render/ with the
// document's own picture described for it.
#include "psd/PsdDocument.h"
#include "render/CmykFormula.h"
#include "render/ColorFormulas.h"
#include "render/DisplayBitmap.h"
#include "render/RowConverter.h"

// Owns the hand-over between the document's state and the pixel code in render/. The two create
// calls replace m_hBitmap, and ConvertPixels then draws interleaved samples into it, so one of
// them must come first. Their result is stored whatever it is, which is why callers test m_hBitmap
// for null afterwards. DescribeSamples turns header, colour mode data and colour count into the
// format a converter is prepared from.
void CPsdDocument::CreateDisplayBitmap(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nHorizontalResolution,
                                       std::int32_t nVerticalResolution, std::int16_t nBitCount)
{
    m_hBitmap = render::MakeDisplayBitmap(std::move(m_hBitmap), nWidth, nHeight, nHorizontalResolution,
                                          nVerticalResolution, nBitCount, render::BitmapStart::kWhite);
}

// Asks for no white start, so the caller has to draw every row itself, as the banded load does.
void CPsdDocument::CreateDisplayBitmapToCover(std::int32_t nWidth, std::int32_t nHeight,
                                              std::int32_t nHorizontalResolution, std::int32_t nVerticalResolution)
{
    m_hBitmap = render::MakeDisplayBitmap(std::move(m_hBitmap), nWidth, nHeight, nHorizontalResolution,
                                          nVerticalResolution, 24, render::BitmapStart::kToOverwrite);
}

void CPsdDocument::ConvertPixels(const std::uint8_t* pSamples)
{
    if (m_hBitmap == nullptr)
        return;
    // Without a converter for this format the bitmap stays as it was created.
    if (const auto converter = render::CRowConverter::Prepare(DescribeSamples(render::SampleLayout::kInterleaved)))
        converter->ConvertRows(*m_hBitmap, &pSamples, 0, m_header.nHeight);
}

// The load asks for kInterleaved when it draws from the whole sample block and for kPlanes when it
// reads rows in bands.
render::SampleFormat CPsdDocument::DescribeSamples(render::SampleLayout layout) const
{
    render::SampleFormat format;
    format.nColorMode = m_header.nColorMode;
    format.nChannels = m_header.nChannels;
    format.nDepth = m_header.nDepth;
    format.nWidth = m_header.nWidth;
    format.layout = layout;
    format.pPalette = m_colorModeData.pData;
    format.nPaletteBytes = m_colorModeData.nLength;
    format.nColorCount = m_nColorCount;
    return format;
}

void CPsdDocument::CmykToRgb(double c, double m, double y, double k, int& red, int& green, int& blue)
{
    render::CmykToRgb(c, m, y, k, red, green, blue);
}

void CPsdDocument::LabToRgb(int L, int a, int b, int& red, int& green, int& blue)
{
    render::LabToRgb(L, a, b, red, green, blue);
}

void CPsdDocument::XyzToRgb(double X, double Y, double Z, int& red, int& green, int& blue)
{
    render::XyzToRgb(X, Y, Z, red, green, blue);
}
