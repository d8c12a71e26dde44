// Writes layer sections for the tests: layer records with their extra data
// and tagged blocks, channel image data in every compression, descriptors.
// Each channel's data is given whole, compression code first, so that a
// test can damage exactly the bytes it means to.
#pragma once

#include "tests/support/PsdBuilder.h"

#include <libdeflate.h>
#include <string>
#include <vector>

struct TestChannel {
    int id = 0;
    Bytes data; // compression code and data
};

struct TestLayer {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    std::vector<TestChannel> channels;
    std::string blendMode = "norm";
    unsigned opacity = 255;
    unsigned clipping = 0;
    unsigned flags = 0;
    Bytes maskData; // without its length
    Bytes blendingRanges;
    std::string name = "Layer";
    Bytes blocks; // tagged blocks, one after the other
};

// One tagged block: signature, key, length, data padded to even.
inline Bytes TaggedBlockBytes(const std::string& key, const Bytes& data, const std::string& signature = "8BIM")
{
    ByteWriter w;
    w.Text(signature).Text(key).U32(static_cast<std::uint32_t>(data.size())).Append(data);
    if (data.size() % 2 != 0)
        w.U8(0);
    return w.Get();
}

inline Bytes PascalName(const std::string& name)
{
    ByteWriter w;
    w.U8(static_cast<unsigned>(name.size())).Text(name);
    while (w.Size() % 4 != 0)
        w.U8(0);
    return w.Get();
}

inline Bytes LayerRecordBytes(const TestLayer& layer)
{
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(layer.top)).U32(static_cast<std::uint32_t>(layer.left));
    w.U32(static_cast<std::uint32_t>(layer.bottom)).U32(static_cast<std::uint32_t>(layer.right));
    w.U16(static_cast<unsigned>(layer.channels.size()));
    for (const TestChannel& channel : layer.channels)
        w.U16(static_cast<unsigned>(channel.id & 0xFFFF)).U32(static_cast<std::uint32_t>(channel.data.size()));
    w.Text("8BIM").Text(layer.blendMode).U8(layer.opacity).U8(layer.clipping).U8(layer.flags).U8(0);
    ByteWriter extra;
    extra.Append(SectionBytes(layer.maskData)).Append(SectionBytes(layer.blendingRanges));
    extra.Append(PascalName(layer.name)).Append(layer.blocks);
    w.Append(SectionBytes(extra.Get()));
    return w.Get();
}

// The layer info: the count (negative when asked), the records, then every
// channel's data in record order.
inline Bytes LayerInfoBytes(const std::vector<TestLayer>& layers, bool negativeCount = false)
{
    ByteWriter w;
    const int count = static_cast<int>(layers.size());
    w.U16(static_cast<unsigned>((negativeCount ? -count : count) & 0xFFFF));
    for (const TestLayer& layer : layers)
        w.Append(LayerRecordBytes(layer));
    for (const TestLayer& layer : layers) {
        for (const TestChannel& channel : layer.channels)
            w.Append(channel.data);
    }
    return w.Get();
}

// The content of a layer and mask information section (PsdFile::layers):
// the layer info with its length, an empty global mask and the additional
// information blocks.
inline Bytes LayerSectionContent(const Bytes& layerInfo, const Bytes& additional = {})
{
    ByteWriter w;
    w.Append(SectionBytes(layerInfo)).U32(0).Append(additional);
    return w.Get();
}

inline Bytes RawChannel(const Bytes& plane)
{
    return ByteWriter().U16(0).Append(plane).Get();
}

// Run-length: the row byte counts, then each row's literal runs.
inline Bytes RleChannel(const Bytes& plane, std::size_t rowBytes)
{
    ByteWriter counts;
    ByteWriter rows;
    for (std::size_t at = 0; at < plane.size(); at += rowBytes) {
        const Bytes packed = PackBitsLiteral(Bytes(plane.begin() + static_cast<std::ptrdiff_t>(at),
                                                   plane.begin() + static_cast<std::ptrdiff_t>(at + rowBytes)));
        counts.U16(static_cast<unsigned>(packed.size()));
        rows.Append(packed);
    }
    return ByteWriter().U16(1).Append(counts.Get()).Append(rows.Get()).Get();
}

inline Bytes Deflated(const Bytes& bytes)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    Bytes out(libdeflate_zlib_compress_bound(compressor, bytes.size()));
    out.resize(libdeflate_zlib_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// ZIP, with prediction when asked: each sample (of bytesPerSample bytes,
// big-endian) stored as its difference from the one to its left.
inline Bytes ZipChannel(const Bytes& plane, std::size_t rowBytes, bool prediction, std::size_t bytesPerSample = 1)
{
    Bytes data = plane;
    if (prediction) {
        for (std::size_t row = 0; row < plane.size(); row += rowBytes) {
            for (std::size_t x = rowBytes / bytesPerSample; x-- > 1;) {
                const std::size_t at = row + x * bytesPerSample;
                if (bytesPerSample == 1) {
                    data[at] = static_cast<std::uint8_t>(plane[at] - plane[at - 1]);
                } else {
                    const unsigned here = (plane[at] << 8) | plane[at + 1];
                    const unsigned left = (plane[at - 2] << 8) | plane[at - 1];
                    const unsigned difference = (here - left) & 0xFFFF;
                    data[at] = static_cast<std::uint8_t>(difference >> 8);
                    data[at + 1] = static_cast<std::uint8_t>(difference);
                }
            }
        }
    }
    return ByteWriter().U16(prediction ? 3 : 2).Append(Deflated(data)).Get();
}

// Descriptor pieces: a key of four characters, a Unicode text.
inline ByteWriter& DescriptorKey(ByteWriter& w, const std::string& key)
{
    if (key.size() == 4)
        return w.U32(0).Text(key);
    return w.U32(static_cast<std::uint32_t>(key.size())).Text(key);
}

inline ByteWriter& UnicodeText(ByteWriter& w, const std::u16string& text)
{
    w.U32(static_cast<std::uint32_t>(text.size() + 1));
    for (const char16_t c : text)
        w.U16(c);
    return w.U16(0);
}

inline Bytes DoubleBytes(double value)
{
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    return ByteWriter().U32(static_cast<std::uint32_t>(bits >> 32)).U32(static_cast<std::uint32_t>(bits)).Get();
}

// A solid colour fill block's data: version 16 and a descriptor whose
// "Clr " is an RGB colour.
inline Bytes SolidColorData(double red, double green, double blue)
{
    ByteWriter w;
    w.U32(16);
    UnicodeText(w, u"");
    DescriptorKey(w, "null").U32(1);
    DescriptorKey(w, "Clr ").Text("Objc");
    UnicodeText(w, u"");
    DescriptorKey(w, "RGBC").U32(3);
    DescriptorKey(w, "Rd  ").Text("doub").Append(DoubleBytes(red));
    DescriptorKey(w, "Grn ").Text("doub").Append(DoubleBytes(green));
    DescriptorKey(w, "Bl  ").Text("doub").Append(DoubleBytes(blue));
    return w.Get();
}

// A pattern fill block's data: version 16 and a descriptor naming the
// pattern by its id.
inline Bytes PatternFillData(const std::u16string& id)
{
    ByteWriter w;
    w.U32(16);
    UnicodeText(w, u"");
    DescriptorKey(w, "null").U32(1);
    DescriptorKey(w, "Ptrn").Text("Objc");
    UnicodeText(w, u"");
    DescriptorKey(w, "Ptrn").U32(2);
    DescriptorKey(w, "Nm  ").Text("TEXT");
    UnicodeText(w, u"dots");
    DescriptorKey(w, "Idnt").Text("TEXT");
    UnicodeText(w, id);
    return w.Get();
}

// One pattern of a Patt block: planes of width x height raw 8-bit samples,
// the colour channels and then, when given, the transparency.
inline Bytes PatternBytes(const std::string& id, int mode, int width, int height, const std::vector<Bytes>& colors,
                          const Bytes& alpha = {})
{
    auto array = [&](const Bytes& plane) {
        ByteWriter a;
        a.U32(8).U32(0).U32(0).U32(static_cast<std::uint32_t>(height)).U32(static_cast<std::uint32_t>(width));
        a.U16(8).U8(0).Append(plane);
        return ByteWriter().U32(1).Append(SectionBytes(a.Get())).Get();
    };
    ByteWriter list;
    list.U32(0).U32(0).U32(static_cast<std::uint32_t>(height)).U32(static_cast<std::uint32_t>(width));
    list.U32(static_cast<std::uint32_t>(colors.size()));
    for (const Bytes& plane : colors)
        list.Append(array(plane));
    if (alpha.empty())
        list.U32(0);
    else
        list.Append(array(alpha));
    list.U32(0); // the sheet mask, not written
    ByteWriter pattern;
    pattern.U32(1).U32(static_cast<std::uint32_t>(mode)).U16(static_cast<unsigned>(height));
    pattern.U16(static_cast<unsigned>(width));
    UnicodeText(pattern, u"dots");
    pattern.U8(static_cast<unsigned>(id.size())).Text(id);
    pattern.U32(3).Append(SectionBytes(list.Get()));
    ByteWriter w;
    w.Append(SectionBytes(pattern.Get()));
    while (w.Size() % 4 != 0)
        w.U8(0);
    return w.Get();
}
