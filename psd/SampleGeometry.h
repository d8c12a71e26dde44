// How the decoded channels of the image data section are laid out in the
// sample block that the conversion reads: pixel-interleaved, every channel,
// each sample as wide as the depth asks (at 1 bit the rows stay packed and
// planar), and for RGB at 16 bits only the high byte of each sample.
#pragma once

#include "psd/PsdRecords.h"

#include <cstddef>
#include <cstdint>

struct SampleGeometry {
    std::int64_t nChannels = 0;
    std::int64_t nPixels = 0;
    std::int64_t nBytesPerSample = 0; // 0 below 8 bits
    std::int64_t nChannelBytes = 0;   // stored bytes of one channel
    std::int64_t nSectionBytes = 0;   // stored bytes of every channel
    std::int64_t nBlockBytes = 0;     // size of the sample block
    bool bHighBytesOnly = false;      // RGB at 16 bits keeps one byte a sample

    // False when a size is negative or does not fit 32-bit signed arithmetic.
    static bool FromHeader(const PsdHeader& header, SampleGeometry& geometry);
};

// The memory of a sample block, released with the object. A large block
// asks the system for huge pages: with ordinary pages, merely touching tens
// of megabytes of fresh memory costs more than decoding into it.
class CSampleBlock {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    explicit CSampleBlock(std::size_t nBytes);
    ~CSampleBlock();
    CSampleBlock(const CSampleBlock&) = delete;
    CSampleBlock& operator=(const CSampleBlock&) = delete;

    std::uint8_t* Get() const { return m_pBytes; }

private:
    std::uint8_t* m_pBytes;
};

// Takes the stored bytes of the section in file order (channel after
// channel, rows from the top) and writes each to its place in the block.
// Bytes past the end of the section are dropped.
class CSampleScatter {
public:
    CSampleScatter(const SampleGeometry& geometry, std::uint8_t* pBlock) : m_geometry(geometry), m_pBlock(pBlock) {}

    void Write(const std::uint8_t* pBytes, std::int64_t nCount);
    void Fill(std::uint8_t value, std::int64_t nCount);

    // Stored bytes taken so far, dropped ones included.
    std::int64_t Position() const { return m_nPosition; }

private:
    void WriteChannel(std::int64_t nChannel, std::int64_t nOffset, const std::uint8_t* pBytes, std::int64_t nCount);

    SampleGeometry m_geometry;
    std::uint8_t* m_pBlock;
    std::int64_t m_nPosition = 0;
    // Where m_nPosition lies: its channel and its offset inside the channel,
    // kept as the position advances so that no write divides.
    std::int64_t m_nChannel = 0;
    std::int64_t m_nChannelOffset = 0;
};
