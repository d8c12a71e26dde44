#include "psd/BandedImageData.h"

#include "psd/ChannelBands.h"
#include "psd/LoadMemory.h"

#include <algorithm>

namespace {

constexpr std::int64_t kMostChannels = 8;

// Bytes of one channel in a band: a band of every channel, the band put
// together and the bitmap's rows it becomes stay well inside the cache.
constexpr std::int64_t kBandBytes = 32 * 1024;

std::int64_t BandRows(std::int32_t nWidth)
{
    return std::max<std::int64_t>(1, kBandBytes / std::max<std::int32_t>(nWidth, 1));
}

} // namespace

bool ConvertsInBands(const SampleGeometry& geometry)
{
    return geometry.nBytesPerSample == 1 && geometry.nChannels >= 1 && geometry.nChannels <= kMostChannels &&
           geometry.nChannelBytes > 0;
}

std::uint64_t BandedWorkingBytes(const SampleGeometry& geometry, std::int32_t nWidth)
{
    const std::int64_t bandBytes = BandRows(nWidth) * nWidth;
    // The channels' readers and bands and the band put together; the scan
    // of the run headers before them reads with one reader at a time.
    return CChannelBands::WorkingBytes(geometry.nChannels, bandBytes) +
           static_cast<std::uint64_t>(geometry.nChannels * bandBytes);
}

bool ConvertInBands(CPsdDocument& document, FILE* stream, const std::vector<off_t>& starts, bool bPacked,
                    const SampleGeometry& geometry)
{
    const std::int32_t width = document.m_header.nWidth;
    const std::int32_t height = document.m_header.nHeight;
    const std::int64_t bandRows = BandRows(width);
    const std::int64_t channels = geometry.nChannels;
    CChannelBands bands(stream, starts, bPacked, bandRows * width);
    // Three channels of RGB, and CMYK, go from their planes straight into
    // the bitmap.
    const std::int16_t mode = document.m_header.nColorMode;
    const bool rgbPlanes = mode == ColorMode::kRgb && channels == 3;
    const bool cmykPlanes =
        (mode == ColorMode::kCmyk && channels >= 4) || (mode == ColorMode::kMultichannel && channels >= 3);
    const bool planes = rgbPlanes || cmykPlanes;
    std::vector<BYTE> band(channels > 1 && !planes ? static_cast<std::size_t>(bandRows * width * channels) : 0);
    for (std::int64_t first = 0; first < height; first += bandRows) {
        const auto row = static_cast<std::int32_t>(first);
        const auto rows = static_cast<std::int32_t>(std::min<std::int64_t>(bandRows, height - first));
        const std::int64_t count = static_cast<std::int64_t>(rows) * width;
        if (!bands.Next(count))
            return false;
        if (rgbPlanes) {
            document.ConvertRgbPlaneRows(bands.Pieces(), row, rows);
            continue;
        }
        if (cmykPlanes) {
            document.ConvertCmykPlaneRows(bands.Pieces(), row, rows);
            continue;
        }
        const BYTE* samples = bands.Pieces()[0];
        if (channels > 1) {
            InterleavePieces(band.data(), channels, 0, bands.Pieces(), count);
            samples = band.data();
        }
        document.ConvertPixelRows(samples, row, rows);
    }
    return true;
}
