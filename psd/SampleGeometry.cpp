#include "psd/SampleGeometry.h"

#include "pixels/HugePages.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

} // namespace

bool SampleGeometry::FromHeader(const PsdHeader& header, SampleGeometry& geometry)
{
    if (header.nChannels < 0 || header.nHeight < 0 || header.nWidth < 0 || header.nDepth < 0)
        return false;
    geometry.nChannels = header.nChannels;
    geometry.nPixels = static_cast<std::int64_t>(header.nHeight) * header.nWidth;
    geometry.nBytesPerSample = header.nDepth / 8;
    // A 1-bit row is packed, eight pixels a byte.
    const std::int64_t rowBytes = header.nDepth == 1
                                      ? (static_cast<std::int64_t>(header.nWidth) + 7) / 8
                                      : static_cast<std::int64_t>(header.nWidth) * geometry.nBytesPerSample;
    // A damaged header can make these products overflow even 64 bits (a
    // depth of 4096 gives 512 bytes a sample); such a section is far beyond
    // the 32-bit limit below.
    if (__builtin_mul_overflow(rowBytes, static_cast<std::int64_t>(header.nHeight), &geometry.nChannelBytes) ||
        __builtin_mul_overflow(geometry.nChannelBytes, geometry.nChannels, &geometry.nSectionBytes))
        return false;
    geometry.bHighBytesOnly = header.nColorMode == ColorMode::kRgb && geometry.nBytesPerSample == 2;
    geometry.nBlockBytes = geometry.bHighBytesOnly ? geometry.nSectionBytes / 2 : geometry.nSectionBytes;
    // The row byte counts of run-length data take two bytes a row.
    const std::int64_t rowCountBytes = geometry.nChannels * header.nHeight * 2;
    return geometry.nPixels <= kInt32Max && geometry.nSectionBytes <= kInt32Max && rowCountBytes <= kInt32Max;
}

CSampleBlock::CSampleBlock(std::size_t nBytes) : m_pBytes(new std::uint8_t[nBytes])
{
    pixels::AdviseHugePages(m_pBytes, nBytes);
}

CSampleBlock::~CSampleBlock()
{
    delete[] m_pBytes;
}

void CSampleScatter::Write(const std::uint8_t* pBytes, std::int64_t nCount)
{
    // A channel of 0 bytes means a section of 0 bytes: nothing is stored.
    while (nCount > 0 && m_nPosition < m_geometry.nSectionBytes) {
        const std::int64_t take = std::min(nCount, m_geometry.nChannelBytes - m_nChannelOffset);
        WriteChannel(m_nChannel, m_nChannelOffset, pBytes, take);
        pBytes += take;
        nCount -= take;
        m_nPosition += take;
        m_nChannelOffset += take;
        if (m_nChannelOffset == m_geometry.nChannelBytes) {
            m_nChannelOffset = 0;
            ++m_nChannel;
        }
    }
    m_nPosition += nCount;
}

void CSampleScatter::Fill(std::uint8_t value, std::int64_t nCount)
{
    std::uint8_t run[128];
    std::memset(run, value, sizeof run);
    while (nCount > 0) {
        const std::int64_t take = std::min<std::int64_t>(nCount, sizeof run);
        Write(run, take);
        nCount -= take;
    }
}

namespace {

// One byte a sample: consecutive bytes of a channel go nStride bytes apart.
// With the stride known to the compiler, eight bytes are taken with one load
// and handed out by shifts, which is more than twice as fast as a load for
// every byte (the shifts take the bytes in memory order on little-endian
// machines only; elsewhere the plain loop does it).
template <std::int64_t nStride> void ScatterBytes(std::uint8_t* pOut, const std::uint8_t* pBytes, std::int64_t nCount)
{
    std::int64_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 8 <= nCount; k += 8, pOut += 8 * nStride) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, pBytes + k, sizeof eight);
            for (int b = 0; b < 8; ++b)
                pOut[b * nStride] = static_cast<std::uint8_t>(eight >> (8 * b));
        }
    }
    for (; k < nCount; ++k, pOut += nStride)
        *pOut = pBytes[k];
}

void ScatterBytes(std::uint8_t* pOut, std::int64_t nStride, const std::uint8_t* pBytes, std::int64_t nCount)
{
    for (std::int64_t k = 0; k < nCount; ++k, pOut += nStride)
        *pOut = pBytes[k];
}

} // namespace

void CSampleScatter::WriteChannel(std::int64_t nChannel, std::int64_t nOffset, const std::uint8_t* pBytes,
                                  std::int64_t nCount)
{
    const std::int64_t channels = m_geometry.nChannels;
    const std::int64_t width = m_geometry.nBytesPerSample;
    if (width == 0) {
        // Packed 1-bit rows (and depths below a byte) stay as stored.
        std::memcpy(m_pBlock + nChannel * m_geometry.nChannelBytes + nOffset, pBytes, static_cast<std::size_t>(nCount));
        return;
    }
    if (width == 1) {
        std::uint8_t* out = m_pBlock + nOffset * channels + nChannel;
        switch (channels) {
        case 1: std::memcpy(out, pBytes, static_cast<std::size_t>(nCount)); break;
        case 2: ScatterBytes<2>(out, pBytes, nCount); break;
        case 3: ScatterBytes<3>(out, pBytes, nCount); break;
        case 4: ScatterBytes<4>(out, pBytes, nCount); break;
        case 5: ScatterBytes<5>(out, pBytes, nCount); break;
        default: ScatterBytes(out, channels, pBytes, nCount); break;
        }
        return;
    }
    if (m_geometry.bHighBytesOnly) {
        // Two bytes a sample, of which the first (high) one is kept. An odd
        // offset starts on the low byte of a sample already begun.
        std::int64_t k = nOffset & 1;
        std::uint8_t* out = m_pBlock + ((nOffset + 1) >> 1) * channels + nChannel;
        for (; k < nCount; k += 2, out += channels)
            *out = pBytes[k];
        return;
    }
    std::int64_t byte = nOffset % width;
    std::uint8_t* out = m_pBlock + (nOffset / width * channels + nChannel) * width + byte;
    const std::int64_t gap = (channels - 1) * width; // the other channels' samples
    for (std::int64_t k = 0; k < nCount; ++k) {
        *out++ = pBytes[k];
        if (++byte == width) {
            byte = 0;
            out += gap;
        }
    }
}
