/*
 * Each channel keeps its own reader, run progress and fixed slice of one shared buffer, so
 * successive calls of Next resume every channel where the band before ended.
 */
#include "psd/ChannelBands.h"

#include "psd/LoadMemory.h"

CChannelBands::CChannelBands(FILE* stream, const std::vector<off_t>& starts, bool bPacked, std::int64_t nMostBandBytes)
    : m_bPacked(bPacked), m_progress(starts.size()), m_pieces(starts.size() * static_cast<std::size_t>(nMostBandBytes)),
      m_pieceStarts(starts.size())
{
    m_readers.reserve(starts.size());
    for (std::size_t c = 0; c < starts.size(); ++c) {
        m_readers.push_back(std::make_unique<CStreamReader>(stream, starts[c]));
        // With bands of 32768 bytes, channel 2's piece starts at byte 65536. m_pieces is never
        // resized, so these pointers stay valid.
        m_pieceStarts[c] = m_pieces.data() + c * static_cast<std::size_t>(nMostBandBytes);
    }
}

bool CChannelBands::Next(std::int64_t nCount)
{
    // After a failure the channels before c are already a band ahead, so the bands cannot be
    // continued.
    for (std::size_t c = 0; c < m_readers.size(); ++c) {
        CStreamReader& reader = *m_readers[c];
        if (m_bPacked) {
            if (!DecodePackBitsPart(reader, m_progress[c], m_pieceStarts[c], nCount))
                return false;
            continue;
        }
        if (!reader.Take(m_pieceStarts[c], static_cast<std::size_t>(nCount)))
            return false;
    }
    return true;
}

std::uint64_t CChannelBands::WorkingBytes(std::int64_t nChannels, std::int64_t nMostBandBytes)
{
    return DecoderWorkingBytes(nChannels, nChannels, nMostBandBytes);
}
