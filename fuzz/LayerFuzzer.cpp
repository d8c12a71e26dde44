// Fuzzes the layer road: the input's first three bytes choose the
// document's mode and depth and its width and height (1 to 48 pixels), the
// rest is its layer and mask information. The document says it holds no
// real composite, so the load reads the layers, decodes their channels, has
// the compositor draw them and converts the picture, as the viewer does.
#include "platform/core/cstring.h"
#include "platform/core/gdi.h"
#include "psd/PsdDocument.h"
#include "tests/support/PsdBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct Kind {
    int mode;
    int depth;
    int channels;
};
const Kind kKinds[] = {{3, 8, 3}, {3, 8, 4}, {3, 16, 3}, {1, 8, 1}, {1, 16, 2}, {4, 8, 4}, {4, 16, 5}, {9, 8, 3}};

std::string g_path;

void RemoveFile()
{
    if (!g_path.empty())
        std::remove(g_path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quarnel-layers-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        std::perror("quarnel fuzz: cannot make a temporary file");
        std::abort();
    }
    ::close(fd);
    g_path = pattern;
    std::atexit(RemoveFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const Kind& kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    const unsigned width = 1 + data[1] % 48;
    const unsigned height = 1 + data[2] % 48;
    PsdFile file;
    file.header = HeaderBytes(kind.channels, height, width, kind.depth, kind.mode);
    file.resources = VersionInfoResource(false);
    file.layers.assign(data + 3, data + size);
    file.imageData = RawImageData(Bytes(std::size_t{width} * height * kind.channels * (kind.depth / 8), 255));
    const Bytes bytes = file.Build();

    FILE* out = std::fopen(g_path.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::perror("quarnel fuzz: cannot write the input file");
        std::abort();
    }
    std::fclose(out);

    CPsdDocument document;
    const int result = document.Load(CString::FromUtf8(g_path));
    if (result > 0 || result < -14) {
        std::fprintf(stderr, "quarnel fuzz: load result %d is not a known code\n", result);
        std::abort();
    }
    if (result == 0 && (document.m_hBitmap == nullptr || document.m_hBitmap->nWidth != static_cast<int>(width) ||
                        document.m_hBitmap->nHeight != static_cast<int>(height))) {
        std::fprintf(stderr, "quarnel fuzz: load result 0 without a bitmap of the picture's size\n");
        std::abort();
    }
    return 0;
}
