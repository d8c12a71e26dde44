/*
 * A picture target lets threads draw straight into the shared picture, since each band covers its
 * own rows. A sink target splits the work: conversion into the slot's own band picture runs in
 * parallel, then CTurns admits the bands to the sink one at a time by index. A refusal or a Stop
 * ends the waiting.
 */
#include "psd/BandTarget.h"

CBandTarget::CBandTarget(const render::CRowConverter& converter, const pixels::Picture& picture)
    : m_converter(converter), m_pPicture(&picture), m_nSlots(0)
{
}

CBandTarget::CBandTarget(const render::CRowConverter& converter, pixels::CRowSink& sink, std::int32_t nWidth,
                         std::int32_t nBandRows, std::size_t nSlots)
    : m_converter(converter), m_pSink(&sink), m_nSlots(nSlots), m_turns(std::make_unique<pixels::CTurns>(nSlots))
{
    for (std::size_t slot = 0; slot < nSlots; ++slot) {
        // Only the rows a band is drawn into are handed over, so nothing reads
        // what the store held before.
        auto band = pixels::MakeRgbPicture(nWidth, nBandRows, pixels::PictureStart::kToOverwrite);
        // Stopping early leaves fewer bands than slots, which Ready() reports; Draw indexes
        // m_bands by slot without checking.
        if (!band)
            return;
        m_bands.push_back(std::move(band));
    }
}

bool CBandTarget::Draw(const std::uint8_t* const* pSources, std::int32_t nFirstRow, std::int32_t nRows,
                       std::size_t index, std::size_t slot)
{
    if (m_pPicture != nullptr) {
        m_converter.ConvertRows(*m_pPicture, pSources, nFirstRow, nRows);
        return true;
    }
    const pixels::Picture& band = *m_bands[slot];
    m_converter.ConvertRows(band, pSources, 0, nRows);
    if (!m_turns->WaitFor(index, slot))
        return false;
    if (!m_pSink->TakeRows(band, nRows)) {
        // Set before the waiting threads are released, so they find Refused() already true.
        m_bRefused.store(true);
        m_turns->Stop();
        return false;
    }
    m_turns->Done();
    return true;
}

void CBandTarget::Stop()
{
    if (m_turns)
        m_turns->Stop();
}

std::uint64_t CBandTarget::SinkBandBytes(std::int32_t nWidth, std::int32_t nBandRows, std::size_t nSlots)
{
    return pixels::RgbPictureBytes(nWidth, nBandRows) * nSlots;
}
