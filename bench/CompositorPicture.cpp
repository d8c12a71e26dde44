// Writes the compositor benchmark's document (CompositorContent.h) as a PSD
// file saved without a real composite: resource 1057 says so and the image
// data is a white placeholder, so that a viewer draws it from its layers.
// Channels are run-length compressed as a PSD writer packs them.
//
// usage: quarnel_compositor_picture FILE
#include "bench/CompositorContent.h"
#include "tests/support/PackBitsEncoder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian numbers, written straight to the file.
class FileWriter {
public:
    explicit FileWriter(FILE* file) : m_file(file) {}
    void Put(const void* data, std::size_t size) { m_bOk = m_bOk && std::fwrite(data, 1, size, m_file) == size; }
    void Put(const Bytes& bytes) { Put(bytes.data(), bytes.size()); }
    void Text(const char* text) { Put(text, std::char_traits<char>::length(text)); }
    void U8(unsigned value)
    {
        const auto byte = static_cast<std::uint8_t>(value);
        Put(&byte, 1);
    }
    void U16(unsigned value)
    {
        U8(value >> 8);
        U8(value);
    }
    void U32(std::uint32_t value)
    {
        U16(value >> 16);
        U16(value & 0xFFFF);
    }
    bool Ok() const { return m_bOk; }

private:
    FILE* m_file;
    bool m_bOk = true;
};

// A plane as run-length rows: the row byte counts, then the rows.
void RunLength(const std::vector<std::uint8_t>& plane, int width, int height, Bytes& counts, Bytes& rows)
{
    for (int y = 0; y < height; ++y) {
        const std::size_t before = rows.size();
        PackBitsRow(plane.data() + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width), rows);
        const std::size_t length = rows.size() - before;
        counts.push_back(static_cast<std::uint8_t>(length >> 8));
        counts.push_back(static_cast<std::uint8_t>(length));
    }
}

struct Channel {
    Bytes counts, rows;
    std::uint32_t Size() const { return static_cast<std::uint32_t>(2 + counts.size() + rows.size()); }
};

constexpr std::uint32_t kExtraBytes = 4 + 4 + 8; // empty mask and blending ranges, a name of 7 padded to 8

void Write(FileWriter& w)
{
    using namespace CompositorContent;
    // The header: version 1, six reserved bytes, 3 channels, RGB at 8 bits.
    w.Text("8BPS");
    w.U16(1);
    w.U32(0);
    w.U16(0);
    w.U16(3);
    w.U32(kHeight);
    w.U32(kWidth);
    w.U16(8);
    w.U16(3);
    w.U32(0); // no colour mode data
    // The image resources: 1057, version 1, no real merged data, writer and
    // reader "Q", file version 1 (21 bytes, padded to 22).
    w.U32(34);
    w.Text("8BIM");
    w.U16(1057);
    w.U16(0); // empty name, padded
    w.U32(21);
    w.U32(1);
    w.U8(0);
    for (int name = 0; name < 2; ++name) {
        w.U32(1);
        w.U16('Q');
    }
    w.U32(1);
    w.U8(0);
    std::vector<std::vector<Channel>> layers(kLayers);
    std::uint64_t nInfo = 2;
    for (int l = 0; l < kLayers; ++l) {
        for (int c = 0; c < 4; ++c) {
            layers[l].emplace_back();
            RunLength(Plane(l, c), kWidth, kHeight, layers[l].back().counts, layers[l].back().rows);
            nInfo += layers[l].back().Size();
        }
        nInfo += 16 + 2 + 4 * 6 + 4 + 4 + 4 + 4 + kExtraBytes; // and the extra data's length
    }
    const bool bPad = nInfo % 2 != 0;
    nInfo += bPad ? 1 : 0;
    w.U32(static_cast<std::uint32_t>(4 + nInfo + 4));
    w.U32(static_cast<std::uint32_t>(nInfo));
    w.U16(kLayers);
    for (int l = 0; l < kLayers; ++l) {
        w.U32(0);
        w.U32(0);
        w.U32(kHeight);
        w.U32(kWidth);
        w.U16(4);
        for (int c = 0; c < 4; ++c) {
            w.U16(c == 3 ? 0xFFFF : static_cast<unsigned>(c));
            w.U32(layers[l][c].Size());
        }
        const LayerLook look = Look(l);
        w.Text("8BIM");
        w.Text(look.mode);
        w.U8(look.opacity);
        w.U8(0);
        w.U8(0x08);
        w.U8(0);
        w.U32(kExtraBytes);
        w.U32(0);
        w.U32(0);
        const std::string name = "Layer " + std::to_string(l); // 7 characters
        w.U8(static_cast<unsigned>(name.size()));
        w.Text(name.c_str());
    }
    for (const std::vector<Channel>& channels : layers) {
        for (const Channel& channel : channels) {
            w.U16(1);
            w.Put(channel.counts);
            w.Put(channel.rows);
        }
    }
    if (bPad) {
        w.U8(0);
    }
    w.U32(0); // no global mask
    // The white placeholder composite.
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(kWidth) * kHeight, 255);
    Channel placeholder;
    for (int c = 0; c < 3; ++c) {
        RunLength(white, kWidth, kHeight, placeholder.counts, placeholder.rows);
    }
    w.U16(1);
    w.Put(placeholder.counts);
    w.Put(placeholder.rows);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quarnel_compositor_picture FILE\n");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "quarnel_compositor_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    FileWriter writer(out);
    Write(writer);
    if (std::fclose(out) != 0 || !writer.Ok()) {
        std::fprintf(stderr, "quarnel_compositor_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
