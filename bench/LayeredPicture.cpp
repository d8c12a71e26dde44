// Writes the layered benchmark document: 4000 x 3000 RGB, 8 bits, saved
// without a real composite, of ten layers: a full opaque ground and nine
// ellipses of flat colour in as many blend modes and opacities, each layer
// the size of the document, every channel run-length compressed.
//
//   quarnel_layered_picture OUTPUT.psd
#include "tests/support/LayerBuilder.h"
#include "tests/support/PackBitsEncoder.h"

#include <cstdio>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

Bytes PackRow(const std::uint8_t* row, std::size_t count)
{
    Bytes packed;
    PackBitsRow(row, count, packed);
    return packed;
}

Bytes PackedChannel(const Bytes& plane)
{
    ByteWriter counts;
    ByteWriter rows;
    for (int y = 0; y < kHeight; ++y) {
        const Bytes packed = PackRow(plane.data() + static_cast<std::size_t>(y) * kWidth, kWidth);
        counts.U16(static_cast<unsigned>(packed.size()));
        rows.Append(packed);
    }
    return ByteWriter().U16(1).Append(counts.Get()).Append(rows.Get()).Get();
}

TestLayer EllipseLayer(int index)
{
    static const char* const kModes[] = {"norm", "mul ", "scrn", "over", "norm",
                                         "lddg", "diff", "soft", "hLit", "norm"};
    TestLayer layer;
    layer.bottom = kHeight;
    layer.right = kWidth;
    layer.blendMode = kModes[index];
    layer.opacity = index == 0 ? 255 : 140 + index * 12;
    layer.name = "layer " + std::to_string(index);
    const double cx = 600 + index * 310;
    const double cy = 700 + (index % 4) * 420;
    const double rx = index == 0 ? 1e9 : 900;
    const double ry = index == 0 ? 1e9 : 700;
    const std::uint8_t color[3] = {static_cast<std::uint8_t>(40 + index * 23),
                                   static_cast<std::uint8_t>(220 - index * 17),
                                   static_cast<std::uint8_t>(90 + index * 31)};
    Bytes alpha(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double dx = (x - cx) / rx;
            const double dy = (y - cy) / ry;
            alpha[static_cast<std::size_t>(y) * kWidth + x] = dx * dx + dy * dy <= 1 ? 255 : 0;
        }
    }
    layer.channels.push_back({-1, PackedChannel(alpha)});
    for (int c = 0; c < 3; ++c) {
        Bytes plane(static_cast<std::size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            // A band of another shade every 100 rows keeps the runs short.
            const std::uint8_t shade = static_cast<std::uint8_t>(color[c] + (y / 100) % 2 * 20);
            std::fill(plane.begin() + static_cast<std::ptrdiff_t>(y) * kWidth,
                      plane.begin() + static_cast<std::ptrdiff_t>(y + 1) * kWidth, shade);
        }
        layer.channels.push_back({c, PackedChannel(plane)});
    }
    return layer;
}

// The file header, spelt out: the tests' writer of whole files (PsdFile)
// makes GCC 12 at -O3 warn of an overflow that cannot happen in a vector's
// growth.
Bytes Header()
{
    const std::uint8_t bytes[26] = {
        '8', 'B', 'P',         'S',           0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, kHeight >> 8, kHeight & 0xFF,
        0,   0,   kWidth >> 8, kWidth & 0xFF, 0, 8, 0, 3};
    return Bytes(bytes, bytes + sizeof bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.psd\n", argv[0]);
        return 2;
    }
    std::vector<TestLayer> layers;
    for (int i = 0; i < 10; ++i)
        layers.push_back(EllipseLayer(i));
    ByteWriter file;
    file.Append(Header()).U32(0).Append(SectionBytes(VersionInfoResource(false)));
    file.Append(SectionBytes(LayerSectionContent(LayerInfoBytes(layers))));
    // The white placeholder, run-length: one repeat run after another.
    ByteWriter placeholder;
    placeholder.U16(1);
    const Bytes white = PackRow(Bytes(kWidth, 255).data(), kWidth);
    for (int row = 0; row < 3 * kHeight; ++row)
        placeholder.U16(static_cast<unsigned>(white.size()));
    for (int row = 0; row < 3 * kHeight; ++row)
        placeholder.Append(white);
    file.Append(placeholder.Get());
    const Bytes& bytes = file.Get();
    FILE* out = std::fopen(argv[1], "wb");
    const bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
