// The channels of the image data section read side by side. The file
// stores them one after the other; each channel here has a reader of its
// own at the channel's place in the stream, and each call decodes the next
// band of every channel, so that a band of the picture can be put together
// and converted while it is in the cache.
#pragma once

#include "platform/core/win32.h"
#include "psd/PackBits.h"
#include "psd/StreamReader.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/types.h>
#include <vector>

class CChannelBands {
public:
    // One reader for each start; bPacked: run-length data, else raw bytes.
    // Bands are at most nMostBandBytes bytes of a channel.
    CChannelBands(FILE* stream, const std::vector<off_t>& starts, bool bPacked, std::int64_t nMostBandBytes);

    // Decodes the next nCount bytes (at most nMostBandBytes) of every
    // channel into its piece; false when the stream ends first.
    bool Next(std::int64_t nCount);

    // The decoded band of each channel.
    const BYTE* const* Pieces() const { return m_pieceStarts.data(); }

    // Run-length data only: true when channel c has no run left over behind
    // the bytes decoded so far.
    bool RunEnded(std::size_t c) const { return m_progress[c].nLiteralLeft == 0 && m_progress[c].nRepeatLeft == 0; }

    // Where channel c's next byte lies in the stream.
    off_t Offset(std::size_t c) const { return m_readers[c]->Offset(); }

    // The memory the bands hold for nChannels channels.
    static std::uint64_t WorkingBytes(std::int64_t nChannels, std::int64_t nMostBandBytes);

private:
    bool m_bPacked;
    std::vector<std::unique_ptr<CStreamReader>> m_readers;
    std::vector<PackBitsProgress> m_progress;
    std::vector<BYTE> m_pieces;
    std::vector<BYTE*> m_pieceStarts;
};
