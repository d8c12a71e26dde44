// Byte-at-a-time reading from a C stream without a library call per byte:
// the reader takes the stream's bytes in blocks and hands them out one by
// one. What it has taken stays taken; nothing reads the stream after it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/types.h>

class CStreamReader {
public:
    explicit CStreamReader(FILE* stream) : m_pStream(stream), m_pBuffer(new std::uint8_t[kBufferSize]) {}
    // A reader of its own place in the stream: it seeks there before every
    // block it takes, so that several readers can go through one stream side
    // by side (a section stored channel after channel, read band by band).
    CStreamReader(FILE* stream, off_t nOffset)
        : m_pStream(stream), m_pBuffer(new std::uint8_t[kBufferSize]), m_bPositioned(true), m_nOffset(nOffset)
    {
    }

    // False at the end of the stream (or a read error, which ends it too).
    bool ReadByte(std::uint8_t& value)
    {
        if (m_pNext == m_pEnd && !Refill())
            return false;
        value = *m_pNext++;
        return true;
    }

    // Bytes available without another read from the stream, at least one
    // unless the stream has ended.
    std::size_t Peek(const std::uint8_t*& bytes)
    {
        if (m_pNext == m_pEnd)
            Refill();
        bytes = m_pNext;
        return static_cast<std::size_t>(m_pEnd - m_pNext);
    }
    void Skip(std::size_t count) { m_pNext += count; }

    // The next count bytes into pOut (or, without pOut, stepped over),
    // across as many blocks as they span; false when the stream ends first.
    bool Take(std::uint8_t* pOut, std::size_t count)
    {
        while (count > 0) {
            const std::uint8_t* bytes = nullptr;
            const std::size_t take = std::min(Peek(bytes), count);
            if (take == 0)
                return false;
            if (pOut != nullptr) {
                std::memcpy(pOut, bytes, take);
                pOut += take;
            }
            Skip(take);
            count -= take;
        }
        return true;
    }

    // Where the next byte lies in the stream (positioned readers only).
    off_t Offset() const { return m_nOffset - static_cast<off_t>(m_pEnd - m_pNext); }

    // The memory each reader holds. Blocks of 256 KiB took a tenth less
    // time than 64 KiB for a 4096 x 4096 run-length load: fewer seeks and
    // reads, each of which looks the pages up again.
    static constexpr std::size_t kBufferSize = 256 * 1024;

private:
    bool Refill()
    {
        if (m_bPositioned && fseeko(m_pStream, m_nOffset, SEEK_SET) != 0) {
            m_pNext = m_pEnd = m_pBuffer.get();
            return false;
        }
        const std::size_t count = std::fread(m_pBuffer.get(), 1, kBufferSize, m_pStream);
        m_pNext = m_pBuffer.get();
        m_pEnd = m_pNext + count;
        m_nOffset += static_cast<off_t>(count);
        return count > 0;
    }

    FILE* m_pStream;
    std::unique_ptr<std::uint8_t[]> m_pBuffer;
    const std::uint8_t* m_pNext = nullptr;
    const std::uint8_t* m_pEnd = nullptr;
    bool m_bPositioned = false;
    off_t m_nOffset = 0; // stream position behind the last block taken
};
