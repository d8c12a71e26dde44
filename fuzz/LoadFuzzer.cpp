// Loads arbitrary bytes the way the viewer does: through a file on disk and
// CPsdDocument::Load (open by wide path, buffered reads, relative seeks),
// then a second file into the same document, as a user opening two files in
// turn does. The conversion runs inside each load.
//
// The input is split into the two files at the second "8BPS" signature, so
// two seeds laid end to end make a pair; an input without one is loaded
// whole first and its second half after it.
#include "platform/core/cstring.h"
#include "platform/core/gdi.h"
#include "psd/PsdDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A folder of this process's own, so that parallel workers never share a
// file; removed again when the process ends normally.
std::string g_folder;

void RemoveFolder()
{
    if (!g_folder.empty())
        ::rmdir(g_folder.c_str());
}

void MakeFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quarnel-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("quarnel fuzz: cannot make a temporary folder");
        std::abort();
    }
    g_folder = pattern;
    std::atexit(RemoveFolder);
}

// Writes the bytes to a file of the folder, loads it and removes it again.
void LoadPiece(CPsdDocument& document, const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = g_folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror("quarnel fuzz: cannot write the input file");
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::perror("quarnel fuzz: cannot write the input file");
        std::abort();
    }
    std::fclose(file);

    const int result = document.Load(CString::FromUtf8(path));
    std::remove(path.c_str());

    // The load result is one of the table's codes, whatever the bytes, and
    // 0 only with the new picture's bitmap in the document.
    if (result > 0 || result < -14) {
        std::fprintf(stderr, "quarnel fuzz: load result %d is not a known code\n", result);
        std::abort();
    }
    if (result == 0) {
        const pixels::Picture* bitmap = document.m_hBitmap.get();
        if (bitmap == nullptr || bitmap->nWidth != document.m_header.nWidth ||
            bitmap->nHeight != document.m_header.nHeight) {
            std::fprintf(stderr, "quarnel fuzz: load result 0 without a bitmap of the picture's size\n");
            std::abort();
        }
    }
}

std::size_t SecondSignature(const std::uint8_t* data, std::size_t size)
{
    static constexpr char kSignature[] = "8BPS";
    for (std::size_t at = 1; at + 4 <= size; ++at) {
        if (std::memcmp(data + at, kSignature, 4) == 0)
            return at;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MakeFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CPsdDocument document;
    const std::size_t split = SecondSignature(data, size);
    if (split != 0) {
        LoadPiece(document, "first.psd", data, split);
        LoadPiece(document, "second.psd", data + split, size - split);
    } else {
        LoadPiece(document, "first.psd", data, size);
        LoadPiece(document, "second.psd", data + size / 2, size - size / 2);
    }
    // The painter's step: the bitmap is borrowed, the document still frees it.
    (void)document.TakeBitmap();
    return 0;
}
