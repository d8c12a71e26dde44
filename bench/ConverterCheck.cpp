// Checks a converter's output for the benchmark: reads a PNG through libpng
// and a 24-bit BMP, and says whether their pixels are the same; prints the
// PNG's pHYs chunk.
//
// usage: quarnel_converter_check OUTPUT.png REFERENCE.bmp
#include "tests/conformance/PngFile.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Builds the number byte by byte, so the host's byte order and alignment do not matter: the bytes
// 36 04 00 00 (hex) give 0x436, or 1078. The caller makes sure that at + 3 is inside the vector.
std::uint32_t LittleU32(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png REFERENCE.bmp\n", argv[0]);
        return 2;
    }
    PngPicture png;
    std::string error;
    if (!ReadPng(argv[1], png, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<unsigned char> bmp{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The 54 bytes are a file header of 14 and an info header of 40; testing the size first keeps
    // the fixed offsets in range. A file that did not open reads as empty and ends here too.
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || (bmp[28] | bmp[29] << 8) != 24) {
        std::fprintf(stderr, "%s is not a 24-bit BMP\n", argv[2]);
        return 1;
    }
    const auto width = static_cast<std::int32_t>(LittleU32(bmp, 18));
    // A negative height means that the rows are stored from the top down; otherwise the bottom row
    // comes first.
    const auto rawHeight = static_cast<std::int32_t>(LittleU32(bmp, 22));
    const std::int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a stride
    // of 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t offset = LittleU32(bmp, 10);
    if (static_cast<std::uint32_t>(width) != png.nWidth || static_cast<std::uint32_t>(height) != png.nHeight ||
        bmp.size() < offset + stride * static_cast<std::size_t>(height)) {
        std::fprintf(stderr, "the sizes differ\n");
        return 1;
    }
    std::size_t differences = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t row = offset + stride * static_cast<std::size_t>(rawHeight < 0 ? y : height - 1 - y);
        for (std::int32_t x = 0; x < width; ++x) {
            const unsigned char* bgr = bmp.data() + row + static_cast<std::size_t>(x) * 3;
            const std::uint8_t* rgb = png.Pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            // BMP stores blue first, so red and blue are compared crosswise. A pixel adds one
            // however many of its channels differ.
            differences += rgb[0] != bgr[2] || rgb[1] != bgr[1] || rgb[2] != bgr[0];
        }
    }
    std::printf("%s: %s, pHYs %s %u x %u per %s\n", argv[1],
                differences == 0 ? "pixels identical" : (std::to_string(differences) + " pixels differ").c_str(),
                png.bHasResolution ? "present," : "missing,", png.nXPixelsPerUnit, png.nYPixelsPerUnit,
                png.nResolutionUnit == kPngUnitMetre ? "metre" : "unit");
    // A PNG without pHYs fails even when its pixels match.
    return differences == 0 && png.bHasResolution ? 0 : 1;
}
