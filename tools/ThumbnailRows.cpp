/*
 * Makes a thumbnail either from bands of rows while a picture loads or from the whole picture
 * afterwards. For a size that Takes accepts, Begin makes the thumbnail and a scaler that fills it,
 * TakeRows feeds the scaler, and Thumbnail hands out the result once the count of rows is
 * complete. For a declined size Thumbnail scales the whole picture itself. Reset has to come
 * before a new load, as the thumbnail is kept between calls.
 */
#include "tools/ThumbnailRows.h"

#include "pixels/ScaleDown.h"

#include <new>

namespace {

// The sums down take as many bytes a source column as 20 rows of the
// picture: a picture fewer rows high is scaled from its whole bitmap.
constexpr std::int32_t kRowsTheSumsTake = 20;

} // namespace

CThumbnailRows::~CThumbnailRows() = default;

bool CThumbnailRows::Streams(std::int32_t nWidth, std::int32_t nHeight, std::int32_t longest)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    pixels::ScaledSize(nWidth, nHeight, longest, width, height);
    // A picture that keeps its size has nothing to scale, and one of 19 rows is declined however
    // wide it is.
    return (width != nWidth || height != nHeight) && nHeight >= kRowsTheSumsTake;
}

bool CThumbnailRows::Takes(std::int32_t nWidth, std::int32_t nHeight) const
{
    return Streams(nWidth, nHeight, m_nLongest);
}

std::uint64_t CThumbnailRows::HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    pixels::ScaledSize(nWidth, nHeight, m_nLongest, width, height);
    return pixels::ScaleDownBytes(width, height) + pixels::CBoxScaler::ScalerBytes(nWidth, width, height);
}

void CThumbnailRows::Reset()
{
    // The scaler was built on the thumbnail, so it is dropped first.
    m_scaler.reset();
    m_thumbnail.reset();
    m_nRowsTaken = 0;
    m_nSourceHeight = 0;
}

bool CThumbnailRows::Begin(const pixels::PictureSize& size)
{
    Reset();
    std::int32_t width = 0;
    std::int32_t height = 0;
    pixels::ScaledSize(size.nWidth, size.nHeight, m_nLongest, width, height);
    m_thumbnail = pixels::MakeRgbPicture(width, height, pixels::PictureStart::kBlack);
    if (!m_thumbnail)
        return false;
    m_thumbnail->nXPelsPerMeter = size.nXPelsPerMeter;
    m_thumbnail->nYPelsPerMeter = size.nYPelsPerMeter;
    m_nSourceWidth = size.nWidth;
    m_nSourceHeight = size.nHeight;
    try {
        m_scaler = std::make_unique<pixels::CBoxScaler>(size.nWidth, size.nHeight, *m_thumbnail);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CThumbnailRows::TakeRows(const pixels::Picture& band, std::int32_t nRows)
{
    if (!m_scaler || band.nWidth != m_nSourceWidth)
        return false;
    // Rows beyond the source height are ignored, so the count can reach but not pass the height
    // that Thumbnail compares it with.
    for (std::int32_t row = 0; row < nRows && row < band.nHeight && m_nRowsTaken < m_nSourceHeight; ++row) {
        m_scaler->AddRow(band.Row(row));
        ++m_nRowsTaken;
    }
    return true;
}

const pixels::Picture* CThumbnailRows::Thumbnail(const pixels::Picture* whole)
{
    if (m_thumbnail && m_scaler && m_nRowsTaken == m_nSourceHeight)
        return m_thumbnail.get();
    // A scaler still here means that rows are missing, and a half-filled thumbnail is not handed
    // out.
    if (m_scaler || whole == nullptr || !whole->HasPixels())
        return nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    pixels::ScaledSize(whole->nWidth, whole->nHeight, m_nLongest, width, height);
    if (width == whole->nWidth && height == whole->nHeight)
        return whole;
    if (!m_thumbnail)
        m_thumbnail = pixels::ScaleDown(*whole, width, height);
    return m_thumbnail.get();
}
