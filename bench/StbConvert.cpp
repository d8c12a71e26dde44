// The peer converter for the converter's benchmark: stb_image reads the PSD
// file from memory, as the load benchmark's peer does, into 8-bit RGB, and
// stb_image_write saves it as a 24-bit BMP or a PNG.
//
// usage: quarnel_stb_convert INPUT.psd OUTPUT.bmp|OUTPUT.png
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PSD
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT.psd OUTPUT.bmp|OUTPUT.png\n", argv[0]);
        return 2;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr)
        return 1;
    std::vector<unsigned char> bytes;
    unsigned char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    int width = 0;
    int height = 0;
    int components = 0;
    unsigned char* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &components, 3);
    if (pixels == nullptr)
        return 1;
    const std::string output = argv[2];
    const bool png = output.size() > 4 && output.compare(output.size() - 4, 4, ".png") == 0;
    const int written = png ? stbi_write_png(argv[2], width, height, 3, pixels, width * 3)
                            : stbi_write_bmp(argv[2], width, height, 3, pixels);
    stbi_image_free(pixels);
    return written != 0 ? 0 : 1;
}
