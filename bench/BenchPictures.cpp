/*
 * Builds synthetic PSD files in memory and writes them to a temporary folder as benchmark input. A
 * picture's description is turned into planes of generated samples, then into the file's parts in
 * their fixed order: header, palette or empty colour section, resources, empty layer section,
 * image data. Writing also fills in the description's path and file size. The folder object
 * deletes the files when it goes, so it must outlive their use.
 */
#include "bench/BenchPictures.h"

#include "tests/support/PackBitsEncoder.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// High byte first, the format's byte order: 1005 is stored as 03 ED. Bits above the low 16 are
// dropped.
void PutU16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void PutU32(Bytes& out, std::uint32_t value)
{
    PutU16(out, value >> 16);
    PutU16(out, value & 0xFFFF);
}

// The file header: signature, version 1, six reserved bytes, channels,
// height, width, depth, colour mode.
void PutHeader(Bytes& out, const BenchPicture& picture)
{
    for (const char c : {'8', 'B', 'P', 'S'})
        out.push_back(static_cast<std::uint8_t>(c));
    PutU16(out, 1);
    out.insert(out.end(), 6, 0);
    PutU16(out, static_cast<unsigned>(picture.nChannels));
    PutU32(out, static_cast<std::uint32_t>(picture.nSize));
    PutU32(out, static_cast<std::uint32_t>(picture.nSize));
    PutU16(out, static_cast<unsigned>(picture.nDepth));
    PutU16(out, static_cast<unsigned>(picture.nColorMode));
}

// A length-prefixed section.
void PutSection(Bytes& out, const Bytes& content)
{
    PutU32(out, static_cast<std::uint32_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
}

// Image resource 1005: 72 pixels per inch both ways.
Bytes ResolutionResource()
{
    Bytes block;
    for (const char c : {'8', 'B', 'I', 'M'})
        block.push_back(static_cast<std::uint8_t>(c));
    PutU16(block, 1005);
    PutU16(block, 0); // empty name, padded to an even length
    // Two axes of four 16-bit fields make the 16 bytes, so this length must follow any change to
    // the loop below. It is even, so the resource needs no padding byte.
    PutU32(block, 16);
    for (int axis = 0; axis < 2; ++axis) {
        PutU16(block, 72); // whole pixels per inch
        PutU16(block, 0);  // fraction
        PutU16(block, 1);  // display unit
        PutU16(block, 1);  // width or height unit
    }
    return block;
}

// A fast, fixed pseudo-random sequence: the same files on every run.
class CNoise {
public:
    // A zero state would stay zero through every shift and XOR; the added 1 gives seed 0 a state
    // of 1.
    explicit CNoise(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<std::uint32_t>(m_state >> 32);
    }

private:
    std::uint64_t m_state;
};

// One channel of a photograph-like picture: smooth gradients with sensor
// noise on top, so that equal neighbours are rare and PackBits stores
// mostly literal runs. Values span the sample's range.
void FillPlane(std::vector<std::uint8_t>& out, std::size_t offset, int size, int depth, int channel, CNoise& noise)
{
    const int bytes = depth / 8;
    std::uint8_t* p = out.data() + offset;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The weights of x and y add up to 7 in each channel but are split differently, so the
            // planes are not copies of one another. The mask wraps the gradient: in channel 0 at
            // size 4096 the last corner gives 298, which becomes 42.
            const int smooth = ((x * (channel + 2) + y * (5 - channel)) * 256 / (size * 6)) & 0xFF;
            const std::uint32_t r = noise.Next();
            const int noisy = std::clamp(smooth + static_cast<int>(r % 13) - 6, 0, 255);
            if (bytes == 1) {
                *p++ = static_cast<std::uint8_t>(noisy);
            } else {
                // The factor 257 spreads 0 to 255 exactly over 0 to 65535; the added noise keeps
                // the low byte from merely repeating the high one. A sample of 200 becomes 51400,
                // give or take 100.
                const int value = std::clamp(noisy * 257 + static_cast<int>((r >> 8) % 201) - 100, 0, 65535);
                *p++ = static_cast<std::uint8_t>(value >> 8);
                *p++ = static_cast<std::uint8_t>(value);
            }
        }
    }
}

void AppendImageData(const BenchPicture& picture, const std::vector<std::uint8_t>& planes, Bytes& file)
{
    const std::size_t rowBytes = static_cast<std::size_t>(picture.nSize) * (picture.nDepth / 8);
    const std::size_t rows = static_cast<std::size_t>(picture.nSize) * picture.nChannels;
    if (!picture.bRunLength) {
        file.push_back(0);
        file.push_back(0);
        file.insert(file.end(), planes.begin(), planes.end());
        return;
    }
    // The row counts stand before the packed data in the file, so all rows are packed first. A row
    // of 8192 bytes in literal runs of 128 gains 64 header bytes, and 8256 still fits a 16-bit
    // count.
    std::vector<std::uint8_t> packed;
    packed.reserve(planes.size() + planes.size() / 64);
    std::vector<std::uint16_t> counts(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t before = packed.size();
        PackBitsRow(planes.data() + r * rowBytes, rowBytes, packed);
        counts[r] = static_cast<std::uint16_t>(packed.size() - before);
    }
    file.push_back(0);
    file.push_back(1);
    for (const std::uint16_t count : counts) {
        file.push_back(static_cast<std::uint8_t>(count >> 8));
        file.push_back(static_cast<std::uint8_t>(count));
    }
    file.insert(file.end(), packed.begin(), packed.end());
}

// A 256-colour palette: three planes of 256 bytes.
Bytes Palette()
{
    // Stored by component, not by entry: red, green and blue of one colour lie 256 bytes apart.
    // Colour 40 is 40, 24 (280 wrapped) and 215.
    Bytes palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[i] = static_cast<std::uint8_t>(i);
        palette[256 + i] = static_cast<std::uint8_t>((i * 7) & 0xFF);
        palette[512 + i] = static_cast<std::uint8_t>(255 - i);
    }
    return palette;
}

} // namespace

CBenchFolder::CBenchFolder()
{
    m_path = std::filesystem::temp_directory_path() / ("quarnel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_path);
}

CBenchFolder::~CBenchFolder()
{
    // With an error_code a failed removal is reported there instead of thrown out of the
    // destructor; what cannot be deleted is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<BenchPicture> BenchPictureSet()
{
    // name, mode, channels, depth, size, run-length, peer decodes it
    return {
        {"rgb8_rle_4096", 3, 3, 8, 4096, true, true, {}, 0},
        {"rgb8_raw_4096", 3, 3, 8, 4096, false, true, {}, 0},
        {"rgb16_raw_4096", 3, 3, 16, 4096, false, true, {}, 0},
        {"cmyk8_rle_4096", 4, 4, 8, 4096, true, false, {}, 0},
        {"gray8_rle_4096", 1, 1, 8, 4096, true, false, {}, 0},
        {"indexed8_rle_2048", 2, 1, 8, 2048, true, false, {}, 0},
        {"lab8_rle_1024", 9, 3, 8, 1024, true, false, {}, 0},
        {"lab8_rle_2048", 9, 3, 8, 2048, true, false, {}, 0},
        {"rgb8_rle_2048", 3, 3, 8, 2048, true, true, {}, 0},
        {"rgb8_rle_1024", 3, 3, 8, 1024, true, true, {}, 0},
        {"rgb8_rle_8192", 3, 3, 8, 8192, true, false, {}, 0},
        {"rgb8_raw_8192", 3, 3, 8, 8192, false, false, {}, 0},
    };
}

bool WriteBenchPicture(const std::filesystem::path& folder, BenchPicture& picture)
{
    const std::size_t planeBytes = static_cast<std::size_t>(picture.Pixels()) * (picture.nDepth / 8);
    std::vector<std::uint8_t> planes(planeBytes * picture.nChannels);
    // The twins of one size series share their seed, so they differ only in size.
    CNoise noise(static_cast<std::uint64_t>(picture.nColorMode * 100 + picture.nDepth));
    for (int c = 0; c < picture.nChannels; ++c)
        FillPlane(planes, c * planeBytes, picture.nSize, picture.nDepth, c, noise);

    Bytes file;
    PutHeader(file, picture);
    PutSection(file, picture.nColorMode == 2 ? Palette() : Bytes{});
    PutSection(file, ResolutionResource());
    PutSection(file, Bytes{}); // no layers
    file.reserve(file.size() + planes.size() + planes.size() / 32);
    // Image data has no length prefix and runs to the end of the file, so it comes last.
    AppendImageData(picture, planes, file);

    picture.path = folder / (picture.strName + ".psd");
    FILE* out = std::fopen(picture.path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // The fclose stands first in the test so that the file is closed after a short write too; it
    // also reports buffered bytes that could not be written out. On failure the path is already
    // set, but nFileBytes is untouched.
    if (std::fclose(out) != 0 || !written)
        return false;
    picture.nFileBytes = file.size();
    return true;
}
