// Helpers for the display bitmap and conversion tests: a document set up by
// hand (no file is loaded), sample blocks allocated at exactly their size so
// that AddressSanitizer sees any read past them, and pixel read-back through
// a memory context.
#pragma once

#include "platform/core/gdi.h"
#include "psd/PsdDocument.h"
#include "render/RowConverter.h"
#include "tests/support/BitmapPixels.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using Samples = std::vector<BYTE>;

// A copy of the samples in a heap block of exactly their length.
class ExactBlock {
public:
    explicit ExactBlock(const Samples& samples) : m_pBytes(new BYTE[samples.size()]), m_nSize(samples.size())
    {
        if (!samples.empty())
            std::memcpy(m_pBytes.get(), samples.data(), samples.size());
    }
    const BYTE* Get() const { return m_pBytes.get(); }
    std::size_t Size() const { return m_nSize; }

private:
    std::unique_ptr<BYTE[]> m_pBytes;
    std::size_t m_nSize;
};

// Reads one pixel of a picture the way the program's painting would reach
// it: through a memory context the bitmap over it is selected into.
inline COLORREF PixelOf(const std::unique_ptr<pixels::Picture>& picture, int x, int y)
{
    if (!picture)
        return CLR_INVALID;
    HBITMAP hBitmap = platform::BitmapOf(*picture);
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ hPrevious = SelectObject(hdc, hBitmap);
    const COLORREF color = GetPixel(hdc, x, y);
    SelectObject(hdc, hPrevious);
    DeleteDC(hdc);
    DeleteObject(hBitmap);
    return color;
}

// A document whose header and palette the test fills in directly. It gives
// back what it was handed, so that the tests hold no leak whatever the
// document's own destructor does.
class HandMadeDocument {
public:
    HandMadeDocument() = default;
    HandMadeDocument(std::int16_t nMode, std::int16_t nChannels, std::int16_t nDepth, std::int32_t nWidth,
                     std::int32_t nHeight)
    {
        SetHeader(nMode, nChannels, nDepth, nWidth, nHeight);
    }
    ~HandMadeDocument()
    {
        delete[] m_doc.m_colorModeData.pData;
        m_doc.m_colorModeData.pData = nullptr;
        m_doc.m_colorModeData.nLength = -1;
    }
    HandMadeDocument(const HandMadeDocument&) = delete;
    HandMadeDocument& operator=(const HandMadeDocument&) = delete;

    void SetHeader(std::int16_t nMode, std::int16_t nChannels, std::int16_t nDepth, std::int32_t nWidth,
                   std::int32_t nHeight)
    {
        m_doc.m_header.nColorMode = nMode;
        m_doc.m_header.nChannels = nChannels;
        m_doc.m_header.nDepth = nDepth;
        m_doc.m_header.nWidth = nWidth;
        m_doc.m_header.nHeight = nHeight;
    }

    // Colour mode data of the given length; a palette's entry p is
    // (p, 255 - p, p / 2), so that every index shows a colour of its own.
    void SetPalette(std::int32_t nLength)
    {
        delete[] m_doc.m_colorModeData.pData;
        m_doc.m_colorModeData.pData = nullptr;
        m_doc.m_colorModeData.nLength = nLength;
        if (nLength <= 0)
            return;
        m_doc.m_colorModeData.pData = new BYTE[static_cast<std::size_t>(nLength)];
        for (std::int32_t i = 0; i < nLength; ++i) {
            const int p = i % 256;
            const int plane = i / 256;
            m_doc.m_colorModeData.pData[i] = static_cast<BYTE>(plane == 0 ? p : plane == 1 ? 255 - p : p / 2);
        }
    }
    static COLORREF PaletteColor(int p) { return RGB(p, 255 - p, p / 2); }

    // The white bitmap of the header's size, then the conversion.
    void MakeBitmap() { m_doc.CreateDisplayBitmap(m_doc.m_header.nWidth, m_doc.m_header.nHeight, 3780, 3780, 24); }
    void Convert(const Samples& samples)
    {
        const ExactBlock block(samples);
        m_doc.ConvertPixels(block.Get());
    }

    // Rows from the channels' planes, as a load that reads band by band
    // draws them.
    void ConvertPlanes(const BYTE* const* pPlanes, std::int32_t nFirstRow, std::int32_t nRows)
    {
        const auto converter = render::CRowConverter::Prepare(m_doc.DescribeSamples(render::SampleLayout::kPlanes));
        if (converter && m_doc.m_hBitmap)
            converter->ConvertRows(*m_doc.m_hBitmap, pPlanes, nFirstRow, nRows);
    }

    CPsdDocument& operator*() { return m_doc; }
    CPsdDocument* operator->() { return &m_doc; }

private:
    CPsdDocument m_doc;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
