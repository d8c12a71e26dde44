#include "tools/PngWriter.h"

#include "tools/PngRowFilter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Bytes of compressed data per IDAT chunk: few chunks, yet small enough for
// a reader that holds one chunk at a time.
constexpr std::size_t kIdatBytes = 1 << 20;

void PutU32(BYTE* out, std::uint32_t value)
{
    out[0] = static_cast<BYTE>(value >> 24);
    out[1] = static_cast<BYTE>(value >> 16);
    out[2] = static_cast<BYTE>(value >> 8);
    out[3] = static_cast<BYTE>(value);
}

bool WriteBytes(FILE* file, const void* bytes, std::size_t n, std::string& error)
{
    if (n == 0 || std::fwrite(bytes, 1, n, file) == n)
        return true;
    error = std::string("write error: ") + std::strerror(errno);
    return false;
}

// A chunk: length, type, data and the CRC of type and data.
bool WriteChunk(FILE* file, const char (&type)[5], const BYTE* data, std::size_t n, std::string& error)
{
    BYTE head[8];
    PutU32(head, static_cast<std::uint32_t>(n));
    std::memcpy(head + 4, type, 4);
    // libdeflate takes a null buffer as the start of a new checksum, so an
    // empty chunk's data is left out rather than passed.
    std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (n > 0)
        crc = libdeflate_crc32(crc, data, n);
    BYTE tail[4];
    PutU32(tail, crc);
    return WriteBytes(file, head, sizeof head, error) && WriteBytes(file, data, n, error) &&
           WriteBytes(file, tail, sizeof tail, error);
}

// Rows are filtered in bands, one a thread, when the picture is large
// enough for threads to pay.
constexpr std::size_t kPixelsPerFilterThread = 1 << 20;

// False when memory for a band's row buffers ran out.
bool FilterInBands(const GdiBitmap& bitmap, unsigned threads, BYTE* filtered)
{
    const auto height = static_cast<std::size_t>(bitmap.nHeight);
    const std::size_t pixels = static_cast<std::size_t>(bitmap.nWidth) * height;
    const std::size_t bands =
        std::max<std::size_t>(1, std::min<std::size_t>({threads, pixels / kPixelsPerFilterThread, height}));
    const auto BandStart = [&](std::size_t band) { return static_cast<LONG>(height * band / bands); };
    std::vector<std::thread> workers;
    std::vector<char> done(bands, 0);
    const auto Filter = [&](std::size_t band) {
        done[band] = FilterPngRows(bitmap, PngFilterChoice::PerRow, BandStart(band), BandStart(band + 1), filtered);
    };
    for (std::size_t band = 1; band < bands; ++band) {
        try {
            workers.emplace_back(Filter, band);
        } catch (const std::system_error&) {
            Filter(band); // no thread to be had: this one filters the band
        }
    }
    Filter(0);
    for (std::thread& worker : workers)
        worker.join();
    return std::all_of(done.begin(), done.end(), [](char ok) { return ok != 0; });
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// The filtered rows, deflated into one zlib stream. False when memory ran out.
bool CompressRows(const GdiBitmap& bitmap, const PngOptions& options, std::vector<BYTE>& stream)
{
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(options.nLevel));
    if (!compressor)
        return false;
    const std::size_t filteredSize = FilteredPngSize(bitmap);
    std::unique_ptr<BYTE[]> filtered(new (std::nothrow) BYTE[filteredSize]);
    if (!filtered)
        return false;
    if (!FilterInBands(bitmap, options.nThreads, filtered.get()))
        return false;
    stream.resize(libdeflate_zlib_compress_bound(compressor.get(), filteredSize));
    const std::size_t size =
        libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredSize, stream.data(), stream.size());
    stream.resize(size);
    return size != 0;
}

} // namespace

bool HasPngResolution(const GdiBitmap& bitmap)
{
    return bitmap.header.biXPelsPerMeter >= 0 && bitmap.header.biYPelsPerMeter >= 0;
}

bool WritePng(FILE* file, const GdiBitmap& bitmap, const PngOptions& options, std::string& error)
{
    if (bitmap.nWidth <= 0 || bitmap.nHeight <= 0 || !bitmap.pBits) {
        error = "the picture is empty";
        return false;
    }
    if (options.nLevel < kMinPngLevel || options.nLevel > kMaxPngLevel) {
        error = "the PNG level must be " + std::to_string(kMinPngLevel) + " to " + std::to_string(kMaxPngLevel);
        return false;
    }
    std::vector<BYTE> stream;
    try {
        if (!CompressRows(bitmap, options, stream)) {
            error = "out of memory";
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }

    static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    BYTE header[13];
    PutU32(header, static_cast<std::uint32_t>(bitmap.nWidth));
    PutU32(header + 4, static_cast<std::uint32_t>(bitmap.nHeight));
    header[8] = 8;  // bits per sample
    header[9] = 2;  // colour type: RGB
    header[10] = 0; // deflate
    header[11] = 0; // filter method 0
    header[12] = 0; // no interlacing
    if (!WriteBytes(file, kSignature, sizeof kSignature, error) || !WriteChunk(file, "IHDR", header, 13, error))
        return false;
    if (HasPngResolution(bitmap)) {
        BYTE physical[9];
        PutU32(physical, static_cast<std::uint32_t>(bitmap.header.biXPelsPerMeter));
        PutU32(physical + 4, static_cast<std::uint32_t>(bitmap.header.biYPelsPerMeter));
        physical[8] = 1; // unit: metre
        if (!WriteChunk(file, "pHYs", physical, 9, error))
            return false;
    }
    for (std::size_t at = 0; at < stream.size(); at += kIdatBytes) {
        if (!WriteChunk(file, "IDAT", stream.data() + at, std::min(kIdatBytes, stream.size() - at), error))
            return false;
    }
    return WriteChunk(file, "IEND", nullptr, 0, error);
}

std::uint64_t PngWriterBytes(LONG width, LONG height, const PngOptions& options)
{
    if (width <= 0 || height <= 0)
        return 0;
    // The filtered rows, the zlib stream's bound (libdeflate's stored blocks
    // add well under a byte in 256), seven rows of trials for each thread
    // that filters, and the compressor's tables.
    constexpr std::uint64_t kCompressorBytes = 4u << 20;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 3 + 1;
    const std::uint64_t filtered = rowBytes * static_cast<std::uint64_t>(height);
    const std::uint64_t stream = filtered + filtered / 256 + 1024;
    return filtered + stream + std::max(1u, options.nThreads) * 7 * rowBytes + kCompressorBytes;
}
