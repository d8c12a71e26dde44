#include "tools/BmpRows.h"

#include "imagefile/BmpFormat.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

std::uint64_t CBmpRows::HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const
{
    // Counted as the bitmap the rows stand for, so that the memory limit
    // refuses the same pictures whichever way the file is written.
    return pixels::RgbPictureBytes(nWidth, nHeight);
}

bool CBmpRows::Begin(const pixels::PictureSize& size)
{
    // A load that starts over begins the file again.
    m_strError.clear();
    const std::int32_t nWidth = size.nWidth;
    const std::int32_t nHeight = size.nHeight;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nRowsTaken = 0;
    m_nStride = static_cast<std::size_t>(imagefile::BmpRowBytes(nWidth));
    // The headers of the bitmap the load would otherwise make.
    std::uint8_t headers[imagefile::kBmpHeadersSize];
    if (!imagefile::MakeBmpHeaders(size, headers)) {
        m_strError = "the picture is too large for a BMP file";
        return true;
    }
    WriteAt(headers, imagefile::kBmpHeadersSize, 0);
    return true;
}

bool CBmpRows::TakeRows(const pixels::Picture& band, std::int32_t nRows)
{
    if (!m_strError.empty() || nRows <= 0 || band.nWidth != m_nWidth || band.bTopDown || nRows > band.nHeight ||
        nRows > m_nHeight - m_nRowsTaken)
        return true;
    // Rows 0 to nRows - 1 of a bottom-up band lie in one piece, the last
    // first, as they lie in the file.
    const std::uint64_t offset = imagefile::BmpRowsOffset(m_nWidth, m_nHeight, m_nRowsTaken, nRows);
    if (WriteAt(band.Row(nRows - 1), static_cast<std::size_t>(nRows) * m_nStride, offset))
        m_nRowsTaken += nRows;
    return true;
}

bool CBmpRows::WriteAt(const std::uint8_t* pBytes, std::size_t nCount, std::uint64_t nOffset)
{
    while (nCount > 0) {
        const ssize_t written = ::pwrite(m_fd, pBytes, nCount, static_cast<off_t>(nOffset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_strError = std::string("write error: ") + std::strerror(written < 0 ? errno : ENOSPC);
            return false;
        }
        pBytes += written;
        nCount -= static_cast<std::size_t>(written);
        nOffset += static_cast<std::uint64_t>(written);
    }
    return true;
}
