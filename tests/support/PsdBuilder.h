// Builds small PSD files in memory for the tests, so that each case shows
// the bytes that matter.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
public:
    ByteWriter& U8(unsigned value)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    ByteWriter& U16(unsigned value) { return U8(value >> 8).U8(value); }
    ByteWriter& U32(std::uint32_t value) { return U16(value >> 16).U16(value & 0xFFFF); }
    ByteWriter& Text(const std::string& text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    ByteWriter& Append(const Bytes& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ByteWriter& Repeat(std::uint8_t value, std::size_t count)
    {
        // Byte by byte: g++ 12 at -O3 takes a fill right after the vector
        // grew for an overflow that cannot happen.
        m_bytes.reserve(m_bytes.size() + count);
        for (std::size_t i = 0; i < count; ++i)
            m_bytes.push_back(value);
        return *this;
    }
    const Bytes& Get() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }

private:
    Bytes m_bytes;
};

// A big-endian 32-bit value, for hand-made lengths.
inline Bytes U32Bytes(std::uint32_t value)
{
    ByteWriter w;
    w.U32(value);
    return w.Get();
}

// The 26-byte file header.
inline Bytes HeaderBytes(int channels, std::uint32_t height, std::uint32_t width, int depth, int colorMode)
{
    ByteWriter w;
    w.Text("8BPS").U16(1).Repeat(0, 6).U16(channels).U32(height).U32(width).U16(depth).U16(colorMode);
    return w.Get();
}

// A length-prefixed section (colour mode data, image resources, layers).
inline Bytes SectionBytes(const Bytes& content)
{
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(content.size())).Append(content);
    return w.Get();
}

// One image resource block: signature, id, padded name, size, padded data.
inline Bytes ResourceBlockBytes(int id, const Bytes& data, const std::string& name = "")
{
    ByteWriter w;
    w.Text("8BIM").U16(id).U8(static_cast<unsigned>(name.size())).Text(name);
    if (name.size() % 2 == 0)
        w.U8(0);
    w.U32(static_cast<std::uint32_t>(data.size())).Append(data);
    if (data.size() % 2 != 0)
        w.U8(0);
    return w.Get();
}

// A resource block with no name whose data size field says declaredSize
// whatever bytes follow (no pad byte is added): for blocks that lie about
// their size or that the file cuts off.
inline Bytes ResourceBlockDeclaring(int id, std::uint32_t declaredSize, const Bytes& data)
{
    ByteWriter w;
    w.Text("8BIM").U16(id).U8(0).U8(0).U32(declaredSize).Append(data);
    return w.Get();
}

// The bytes with those from offset on replaced by replacement (as far as
// the bytes go).
inline Bytes Patched(Bytes bytes, std::size_t offset, const Bytes& replacement)
{
    for (std::size_t i = 0; i < replacement.size() && offset + i < bytes.size(); ++i)
        bytes[offset + i] = replacement[i];
    return bytes;
}

// The first count bytes (all of them when there are fewer).
inline Bytes Prefix(const Bytes& bytes, std::size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

// Resource 1005 for a resolution in whole pixels per inch.
inline Bytes ResolutionResource(int hres, int vres)
{
    ByteWriter data;
    data.U16(hres).U32(1).U16(1).U16(vres).U32(1).U16(1);
    return ResourceBlockBytes(1005, data.Get());
}

// Resource 1057, version information: version 1, the "has real merged
// data" byte, writer and reader names, file version 1.
inline Bytes VersionInfoResource(bool realMergedData)
{
    ByteWriter data;
    data.U32(1).U8(realMergedData ? 1 : 0).U32(1).U16('Q').U32(1).U16('Q').U32(1);
    return ResourceBlockBytes(1057, data.Get());
}

// PackBits of one row, as literal runs of at most 128 bytes (no repeats), so
// that the encoded length is predictable.
inline Bytes PackBitsLiteral(const Bytes& row)
{
    ByteWriter w;
    for (std::size_t i = 0; i < row.size(); i += 128) {
        const std::size_t n = std::min<std::size_t>(128, row.size() - i);
        w.U8(static_cast<unsigned>(n - 1));
        w.Append(Bytes(row.begin() + static_cast<std::ptrdiff_t>(i), row.begin() + static_cast<std::ptrdiff_t>(i + n)));
    }
    return w.Get();
}

// Image data section, run-length: compression 1, the row byte counts, then
// each row of each channel packed. planes holds the channels one after the
// other, rowBytes bytes a row.
inline Bytes RleImageData(const Bytes& planes, int channels, int height, std::size_t rowBytes)
{
    ByteWriter counts;
    ByteWriter rows;
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < height; ++y) {
            const auto start =
                planes.begin() + static_cast<std::ptrdiff_t>((static_cast<std::size_t>(c) * height + y) * rowBytes);
            const Bytes packed = PackBitsLiteral(Bytes(start, start + static_cast<std::ptrdiff_t>(rowBytes)));
            counts.U16(static_cast<unsigned>(packed.size()));
            rows.Append(packed);
        }
    }
    ByteWriter w;
    w.U16(1).Append(counts.Get()).Append(rows.Get());
    return w.Get();
}

// Image data section, raw: compression 0 and the planar bytes.
inline Bytes RawImageData(const Bytes& planes)
{
    ByteWriter w;
    w.U16(0).Append(planes);
    return w.Get();
}

// A whole file: header, colour mode data, image resources, an empty layer
// section and the given image data section.
struct PsdFile {
    Bytes header = HeaderBytes(3, 1, 1, 8, 3);
    Bytes colorModeData;
    Bytes resources;
    Bytes layers;
    Bytes imageData = RawImageData({0, 0, 0});

    Bytes Build() const
    {
        ByteWriter w;
        w.Append(header)
            .Append(SectionBytes(colorModeData))
            .Append(SectionBytes(resources))
            .Append(SectionBytes(layers));
        w.Append(imageData);
        return w.Get();
    }
};
