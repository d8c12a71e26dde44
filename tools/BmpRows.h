// A BMP file written from the rows of a banded load as they come, so that
// a picture converted to BMP is never held whole: each band goes straight
// to its place in the file (the rows bottom-up, as the format keeps them),
// byte for byte what writing the whole bitmap gives. The document keeps no
// picture; the picture is in the file.
#pragma once

#include "pixels/RowSink.h"

#include <string>

class CBmpRows final : public pixels::CRowSink {
public:
    // fd: the open output file, written at its offsets; nothing else may
    // write it meanwhile.
    explicit CBmpRows(int fd) : m_fd(fd) {}

    bool Takes(std::int32_t, std::int32_t) const override { return true; }
    std::uint64_t HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const override;
    // A write error is kept for WriteError, and the load goes on: it is
    // the file, not the picture, that failed.
    bool Begin(const pixels::PictureSize& size) override;
    bool TakeRows(const pixels::Picture& band, std::int32_t nRows) override;

    // Whether the last picture went whole to the file, and the write error
    // that stopped it if one did.
    bool Wrote() const { return m_strError.empty() && m_nHeight > 0 && m_nRowsTaken == m_nHeight; }
    const std::string& WriteError() const { return m_strError; }

private:
    bool WriteAt(const std::uint8_t* pBytes, std::size_t nCount, std::uint64_t nOffset);

    const int m_fd;
    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::int32_t m_nRowsTaken = 0;
    std::size_t m_nStride = 0;
    std::string m_strError;
};
