#include "tools/ThumbnailRows.h"

#include "platform/core/gdi.h"

#include <new>

CThumbnailRows::~CThumbnailRows()
{
    m_scaler.reset();
    if (m_hThumbnail != nullptr)
        DeleteObject(m_hThumbnail);
}

bool CThumbnailRows::Takes(std::int32_t nWidth, std::int32_t nHeight) const
{
    LONG width = 0;
    LONG height = 0;
    ScaledSize(nWidth, nHeight, m_nLongest, width, height);
    if (width == nWidth && height == nHeight)
        return false;
    // The sums down take as many bytes a source column as 20 rows of the
    // picture: a picture fewer rows high is scaled from its whole bitmap.
    constexpr std::int32_t kRowsTheSumsTake = 20;
    return nHeight >= kRowsTheSumsTake;
}

std::uint64_t CThumbnailRows::HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const
{
    LONG width = 0;
    LONG height = 0;
    ScaledSize(nWidth, nHeight, m_nLongest, width, height);
    return ScaleDownBytes(width, height) + pixels::CBoxScaler::ScalerBytes(nWidth, width, height);
}

bool CThumbnailRows::Begin(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nHorizontalResolution,
                           std::int32_t nVerticalResolution)
{
    m_scaler.reset();
    if (m_hThumbnail != nullptr)
        DeleteObject(m_hThumbnail);
    LONG width = 0;
    LONG height = 0;
    ScaledSize(nWidth, nHeight, m_nLongest, width, height);
    m_hThumbnail = platform::CreateRgbBitmap(width, height, nHorizontalResolution, nVerticalResolution);
    if (m_hThumbnail == nullptr)
        return false;
    m_nSourceWidth = nWidth;
    try {
        m_scaler = std::make_unique<pixels::CBoxScaler>(nWidth, nHeight, *m_hThumbnail);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CThumbnailRows::TakeRows(const GdiBitmap& band, std::int32_t nRows)
{
    if (!m_scaler || band.nWidth != m_nSourceWidth)
        return;
    for (std::int32_t row = 0; row < nRows && row < band.nHeight; ++row)
        m_scaler->AddRow(band.Row(row));
}

HBITMAP CThumbnailRows::Finish()
{
    m_scaler.reset();
    HBITMAP thumbnail = m_hThumbnail;
    m_hThumbnail = nullptr;
    return thumbnail;
}
