// Writes the pictures the converter's benchmark converts: 8-bit RGB PSD
// files, run-length compressed as a PSD writer packs them, 72 pixels per
// inch. The same files on every run.
//
// usage: quarnel_converter_pictures FOLDER [BATCH_COUNT]
//   FOLDER/photo_rgb_rle_4096.psd        gradients under strong sensor noise
//   FOLDER/photo_rgb_rle_8000x6000.psd   the same look, for thumbnails
//   FOLDER/smooth_rgb_rle_4000x3000.psd  soft shapes and gradients, faint noise
//   FOLDER/batch/picture_NNN.psd         BATCH_COUNT (default 300) smooth
//                                        800 x 600 pictures, each its own
//   FOLDER/smooth_{rgb,lab}_rle_N.psd    the smooth look at N x N (1024, 2048)
//                                        as RGB and as Lab samples, to weigh
//                                        the Lab conversion in a whole run
#include "tests/support/PackBitsEncoder.h"
#include "tests/support/PsdBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Look { Photo, Smooth };

// Channel c of pixel (x, y), 0..255.
int Sample(Look look, int x, int y, int c, int width, int height, int seed, std::minstd_rand& noise)
{
    const double u = static_cast<double>(x) / width;
    const double v = static_cast<double>(y) / height;
    if (look == Look::Photo) {
        const int smooth = ((x * (c + 2) + y * (5 - c)) * 256 / (width * 6)) & 0xFF;
        return std::clamp(smooth + static_cast<int>(noise() % 13) - 6, 0, 255);
    }
    const double phase = seed * 0.7 + c * 1.9;
    const double sky = 70 + 120 * v + 25 * c;
    const double hills = 45 * std::sin(u * 7.0 + phase) * std::cos(v * 5.0 - phase * 0.5);
    const double sun = 80 * std::exp(-((u - 0.65) * (u - 0.65) + (v - 0.3) * (v - 0.3)) * 40.0);
    const int faint = static_cast<int>(noise() % 3) - 1;
    return std::clamp(static_cast<int>(sky + hills + sun) + faint, 0, 255);
}

constexpr std::uint16_t kRgbMode = 3;
constexpr std::uint16_t kLabMode = 9;

bool WritePicture(const std::filesystem::path& path, Look look, int width, int height, int seed,
                  std::uint16_t mode = kRgbMode)
{
    ByteWriter file;
    // Signature, version 1, six reserved bytes, 3 channels, size, depth 8, mode.
    file.Text("8BPS").U16(1).U16(0).U32(0).U16(3);
    file.U32(static_cast<std::uint32_t>(height)).U32(static_cast<std::uint32_t>(width)).U16(8).U16(mode);
    file.Append(SectionBytes({}));                         // no colour mode data
    file.Append(SectionBytes(ResolutionResource(72, 72))); // 72 pixels per inch both ways
    file.Append(SectionBytes({}));                         // no layers

    std::minstd_rand noise(static_cast<std::uint32_t>(seed) + 17);
    const std::size_t rows = static_cast<std::size_t>(height) * 3;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint16_t> counts(rows);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                row[static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(Sample(look, x, y, c, width, height, seed, noise));
            const std::size_t before = packed.size();
            PackBitsRow(row.data(), row.size(), packed);
            counts[static_cast<std::size_t>(c) * height + y] = static_cast<std::uint16_t>(packed.size() - before);
        }
    }
    file.U16(1);
    for (const std::uint16_t count : counts)
        file.U16(count);
    file.Append(packed);

    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.Get().data(), 1, file.Size(), out) == file.Size();
    return std::fclose(out) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FOLDER [BATCH_COUNT]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const int batchCount = argc == 3 ? std::stoi(argv[2]) : 300;
    std::filesystem::create_directories(folder / "batch");
    bool ok = WritePicture(folder / "photo_rgb_rle_4096.psd", Look::Photo, 4096, 4096, 1) &&
              WritePicture(folder / "photo_rgb_rle_8000x6000.psd", Look::Photo, 8000, 6000, 4) &&
              WritePicture(folder / "smooth_rgb_rle_4000x3000.psd", Look::Smooth, 4000, 3000, 2);
    for (const int side : {1024, 2048}) {
        const std::string size = std::to_string(side);
        ok = ok && WritePicture(folder / ("smooth_rgb_rle_" + size + ".psd"), Look::Smooth, side, side, 3) &&
             WritePicture(folder / ("smooth_lab_rle_" + size + ".psd"), Look::Smooth, side, side, 3, kLabMode);
    }
    for (int i = 0; ok && i < batchCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "picture_%03d.psd", i);
        ok = WritePicture(folder / "batch" / name, Look::Smooth, 800, 600, 100 + i);
    }
    if (!ok)
        std::fprintf(stderr, "cannot write the pictures into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
