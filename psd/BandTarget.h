// Where a load's decoded bands go: into the picture the document will keep,
// each band drawn at its place by whichever thread decoded it, or into a
// caller's row sink (pixels/RowSink.h), each band drawn into a band picture
// of its thread and handed over in order. Every band source of the image
// data and of the layer road feeds one of these, so the rest of the load
// does not know which.
#pragma once

#include "pixels/Picture.h"
#include "pixels/RowSink.h"
#include "pixels/Turns.h"
#include "render/RowConverter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CBandTarget {
public:
    // Bands drawn into picture, which the caller keeps.
    CBandTarget(const render::CRowConverter& converter, const pixels::Picture& picture);
    // Bands handed to sink, nSlots threads at most drawing bands of up to
    // nBandRows rows of nWidth pixels at once.
    CBandTarget(const render::CRowConverter& converter, pixels::CRowSink& sink, std::int32_t nWidth,
                std::int32_t nBandRows, std::size_t nSlots);
    CBandTarget(const CBandTarget&) = delete;
    CBandTarget& operator=(const CBandTarget&) = delete;

    // False when a sink's band pictures could not be made.
    bool Ready() const { return m_pPicture != nullptr || m_bands.size() == m_nSlots; }

    // Draws band index, nRows rows from nFirstRow on, from the samples in
    // pSources on the thread of slot (below the slots the target was made
    // for). Bands must be begun in the order of their indices. False when
    // the target takes no more: the sink refused a band, or Stop was called.
    bool Draw(const std::uint8_t* const* pSources, std::int32_t nFirstRow, std::int32_t nRows, std::size_t index,
              std::size_t slot);
    // A band failed: no later band is handed over, and threads waiting for
    // their turn return.
    void Stop();
    // Whether the sink refused a band (its output failed), rather than a
    // band failing to decode.
    bool Refused() const { return m_bRefused.load(); }

    // The memory a sink target holds besides the sink: its band pictures.
    static std::uint64_t SinkBandBytes(std::int32_t nWidth, std::int32_t nBandRows, std::size_t nSlots);

private:
    const render::CRowConverter& m_converter;
    const pixels::Picture* m_pPicture = nullptr;
    pixels::CRowSink* m_pSink = nullptr;
    std::size_t m_nSlots = 0;
    std::vector<std::unique_ptr<pixels::Picture>> m_bands;
    std::unique_ptr<pixels::CTurns> m_turns;
    std::atomic<bool> m_bRefused{false};
};
