// A BMP file written from the rows of a banded load as they come, so that
// a picture converted to BMP is never held whole: each band goes straight
// to its place in the file (the rows bottom-up, as the format keeps them),
// byte for byte what writing the whole bitmap gives. The document keeps a
// stand-in of one pixel; the picture is in the file.
#pragma once

#include "psd/DisplayRowSink.h"

#include <string>

class CBmpRows final : public CDisplayRowSink {
public:
    // fd: the open output file, written at its offsets; nothing else may
    // write it meanwhile.
    explicit CBmpRows(int fd) : m_fd(fd) {}

    bool Takes(std::int32_t nWidth, std::int32_t nHeight) const override;
    std::uint64_t HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const override;
    bool Begin(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nHorizontalResolution,
               std::int32_t nVerticalResolution) override;
    void TakeRows(const GdiBitmap& band, std::int32_t nRows) override;
    HBITMAP Finish() override;

    // Whether the last picture went whole to the file (the document then
    // holds the stand-in), and the write error that stopped it if one did.
    bool Wrote() const { return m_bWrote; }
    const std::string& WriteError() const { return m_strError; }

private:
    bool WriteAt(const BYTE* pBytes, std::size_t nCount, std::uint64_t nOffset);

    const int m_fd;
    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::int32_t m_nRowsTaken = 0;
    std::int32_t m_nHorizontal = 0;
    std::int32_t m_nVertical = 0;
    std::size_t m_nStride = 0;
    bool m_bWrote = false;
    std::string m_strError;
};
