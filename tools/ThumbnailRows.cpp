#include "tools/ThumbnailRows.h"

#include "platform/core/gdi.h"

#include <new>

namespace {

// The sums down take as many bytes a source column as 20 rows of the
// picture: a picture fewer rows high is scaled from its whole bitmap.
constexpr std::int32_t kRowsTheSumsTake = 20;

} // namespace

CThumbnailRows::~CThumbnailRows()
{
    Reset();
}

bool CThumbnailRows::Streams(std::int32_t nWidth, std::int32_t nHeight, LONG longest)
{
    LONG width = 0;
    LONG height = 0;
    ScaledSize(nWidth, nHeight, longest, width, height);
    return (width != nWidth || height != nHeight) && nHeight >= kRowsTheSumsTake;
}

bool CThumbnailRows::Takes(std::int32_t nWidth, std::int32_t nHeight) const
{
    return Streams(nWidth, nHeight, m_nLongest);
}

std::uint64_t CThumbnailRows::HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const
{
    LONG width = 0;
    LONG height = 0;
    ScaledSize(nWidth, nHeight, m_nLongest, width, height);
    return ScaleDownBytes(width, height) + CBoxScaler::ScalerBytes(nWidth, width);
}

void CThumbnailRows::Reset()
{
    m_scaler.reset();
    if (m_hThumbnail != nullptr)
        DeleteObject(m_hThumbnail);
    m_hThumbnail = nullptr;
    m_nRowsTaken = 0;
    m_nSourceHeight = 0;
}

bool CThumbnailRows::Begin(const pixels::PictureSize& size)
{
    Reset();
    LONG width = 0;
    LONG height = 0;
    ScaledSize(size.nWidth, size.nHeight, m_nLongest, width, height);
    m_hThumbnail = platform::CreateRgbBitmap(width, height, size.nXPelsPerMeter, size.nYPelsPerMeter);
    if (m_hThumbnail == nullptr)
        return false;
    m_nSourceWidth = size.nWidth;
    m_nSourceHeight = size.nHeight;
    try {
        m_scaler = std::make_unique<CBoxScaler>(size.nWidth, size.nHeight, *m_hThumbnail);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CThumbnailRows::TakeRows(const pixels::Picture& band, std::int32_t nRows)
{
    if (!m_scaler || band.nWidth != m_nSourceWidth)
        return false;
    for (std::int32_t row = 0; row < nRows && row < band.nHeight && m_nRowsTaken < m_nSourceHeight; ++row) {
        m_scaler->AddRow(band.Row(row));
        ++m_nRowsTaken;
    }
    return true;
}

const pixels::Picture* CThumbnailRows::Thumbnail(const pixels::Picture* whole)
{
    if (m_hThumbnail != nullptr && m_scaler && m_nRowsTaken == m_nSourceHeight)
        return m_hThumbnail;
    if (m_scaler || whole == nullptr || !whole->HasPixels())
        return nullptr;
    LONG width = 0;
    LONG height = 0;
    ScaledSize(whole->nWidth, whole->nHeight, m_nLongest, width, height);
    if (width == whole->nWidth && height == whole->nHeight)
        return whole;
    if (m_hThumbnail == nullptr) {
        HBITMAP source = platform::BitmapOf(*whole);
        if (source == nullptr)
            return nullptr;
        m_hThumbnail = ScaleDown(*source, width, height);
        DeleteObject(source);
    }
    return m_hThumbnail;
}
