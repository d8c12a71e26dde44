// The thumbnail scaled from the rows of a banded load as they come, so that
// a large picture is never held whole: the box filter of pixels/BoxScaler.h,
// the same average as scaling the whole bitmap (tools/ScaleDown.h).
#pragma once

#include "pixels/BoxScaler.h"
#include "psd/DisplayRowSink.h"
#include "tools/ScaleDown.h"

#include <memory>

class CThumbnailRows final : public CDisplayRowSink {
public:
    // Thumbnails whose longer side is longest pixels (ScaledSize).
    explicit CThumbnailRows(LONG longest) : m_nLongest(longest) {}
    ~CThumbnailRows() override;
    CThumbnailRows(const CThumbnailRows&) = delete;
    CThumbnailRows& operator=(const CThumbnailRows&) = delete;

    bool Takes(std::int32_t nWidth, std::int32_t nHeight) const override;
    std::uint64_t HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const override;
    bool Begin(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nHorizontalResolution,
               std::int32_t nVerticalResolution) override;
    void TakeRows(const GdiBitmap& band, std::int32_t nRows) override;
    HBITMAP Finish() override;

private:
    const LONG m_nLongest;
    std::int32_t m_nSourceWidth = 0;
    HBITMAP m_hThumbnail = nullptr;
    std::unique_ptr<pixels::CBoxScaler> m_scaler;
};
