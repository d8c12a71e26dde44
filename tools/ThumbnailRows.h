// The thumbnail scaled from a load's rows as they come (pixels/RowSink.h),
// so that a large picture is never held whole: the ground floor's streaming
// box filter (pixels/BoxScaler.h), the same average as scaling the whole
// picture (pixels/ScaleDown.h). A picture no larger than the thumbnail,
// or too low for the sums down to pay (they take as many bytes a source
// column as 20 rows), is declined and loaded whole; its thumbnail is made
// here too, from the whole picture.
#pragma once

#include "pixels/BoxScaler.h"
#include "pixels/Picture.h"
#include "pixels/RowSink.h"

#include <memory>

class CThumbnailRows final : public pixels::CRowSink {
public:
    // Thumbnails whose longer side is longest pixels (ScaledSize).
    explicit CThumbnailRows(std::int32_t longest) : m_nLongest(longest) {}
    ~CThumbnailRows() override;
    CThumbnailRows(const CThumbnailRows&) = delete;
    CThumbnailRows& operator=(const CThumbnailRows&) = delete;

    // Whether a picture of this size is scaled as it loads.
    static bool Streams(std::int32_t nWidth, std::int32_t nHeight, std::int32_t longest);

    bool Takes(std::int32_t nWidth, std::int32_t nHeight) const override;
    std::uint64_t HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const override;
    bool Begin(const pixels::PictureSize& size) override;
    bool TakeRows(const pixels::Picture& band, std::int32_t nRows) override;

    // Forgets the last thumbnail, before a load.
    void Reset();
    // The thumbnail of the last picture streamed, once every row was taken;
    // or else that of whole, the picture a load made whole (null: none),
    // which is whole itself when no larger. Null when there is none or
    // memory runs out.
    const pixels::Picture* Thumbnail(const pixels::Picture* whole);

private:
    const std::int32_t m_nLongest;
    std::int32_t m_nSourceWidth = 0;
    std::int32_t m_nSourceHeight = 0;
    std::int32_t m_nRowsTaken = 0;
    std::unique_ptr<pixels::Picture> m_thumbnail;
    std::unique_ptr<pixels::CBoxScaler> m_scaler;
};
