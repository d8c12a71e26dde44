// Writes the fuzzers' seeds into a folder, one subfolder a kind:
//   psd/        the project's own sample files, and a few of them end to end
//               so that the load fuzzer starts with pairs of files;
//   layers/     the layer sections of the layered samples, after the three
//               bytes that tell the layer fuzzer the document's kind and size;
//   res/        the compiled resources of the program and of the layout tests;
//   templates/  every dialog template those resources hold, after the byte
//               that tells the template fuzzer its alignment;
//   text/       short texts in UTF-8 (valid and not) and in UTF-16.
#include "platform/window/resources.h"
#include "tests/support/SampleFiles.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool ReadFile(const std::filesystem::path& path, Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes.clear();
    unsigned char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + n);
    const bool read = std::ferror(file) == 0;
    std::fclose(file);
    return read;
}

bool WritePictures(const std::filesystem::path& folder)
{
    const std::vector<SampleFile> files = SampleFiles();
    bool ok = true;
    for (const SampleFile& file : files)
        ok = WriteFile(folder / (file.name + ".psd"), file.bytes) && ok;
    for (std::size_t i = 0; i + 1 < files.size(); i += 3) {
        Bytes pair = files[i].bytes;
        pair.insert(pair.end(), files[i + 1].bytes.begin(), files[i + 1].bytes.end());
        ok = WriteFile(folder / ("pair-" + files[i].name + "+" + files[i + 1].name + ".psd"), pair) && ok;
    }
    return ok;
}

// The layer fuzzer's kinds: RGB 8, gray 16, CMYK 8 (fuzz/LayerFuzzer.cpp).
bool WriteLayerSections(const std::filesystem::path& folder)
{
    struct Seed {
        const char* name;
        int mode;
        int depth;
        unsigned kind;
    };
    const Seed seeds[] = {{"rgb8", 3, 8, 0}, {"gray16", 1, 16, 4}, {"cmyk8", 4, 8, 5}};
    bool ok = true;
    for (const Seed& seed : seeds) {
        // The samples are 5 x 4 pixels.
        Bytes bytes{static_cast<std::uint8_t>(seed.kind), 4, 3};
        const Bytes section = LayeredSample(seed.mode, seed.depth).layers;
        bytes.insert(bytes.end(), section.begin(), section.end());
        ok = WriteFile(folder / (std::string(seed.name) + ".layers"), bytes) && ok;
    }
    return ok;
}

// The compiled file as it stands, and each of its dialog templates.
bool WriteResources(const std::filesystem::path& folder, const std::string& name, const char* path)
{
    Bytes bytes;
    if (!ReadFile(path, bytes) || !WriteFile(folder / "res" / (name + ".res"), bytes))
        return false;
    const HMODULE module = platform::CreateResourceModule({bytes.data(), bytes.size()});
    if (module == nullptr)
        return false;
    bool ok = true;
    for (const HRSRC__& entry : module->resources) {
        if (!entry.type.bOrdinal || entry.type.nOrdinal != 5 || !entry.name.bOrdinal)
            continue;
        // The template fuzzer's first byte is its shift off alignment: none.
        Bytes data{0};
        data.insert(data.end(), entry.pData, entry.pData + entry.nSize);
        ok = WriteFile(folder / "templates" / (name + "-" + std::to_string(entry.name.nOrdinal) + ".dlg"), data) && ok;
    }
    platform::FreeResourceModule(module);
    return ok;
}

Bytes Utf16LittleEndian(std::u16string_view text)
{
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

bool WriteTexts(const std::filesystem::path& folder)
{
    const std::string_view utf8[] = {
        "/tmp/picture.psd",
        "Bildgr\xC3\xB6\xC3\x9F"
        "e.psd",
        "\xE7\x94\xBB\xF0\x9F\x98\x80",
        "caf\xE9",
        "\xFF\xFE",
        "\xC0\xAF",
        "\xED\xA0\x80\xED\xB2\x80",
        "\xF0\x9F\x98",
        "\xF4\x90\x80\x80",
    };
    const std::u16string_view utf16[] = {
        u"/tmp/picture.psd",
        u"\u00E9\u753B\U0001F600",
        std::u16string_view(u"\xDCFF\xDCC3\xDCA9", 3),
        std::u16string_view(u"a\xD83D", 2),
    };
    bool ok = true;
    int n = 0;
    for (std::string_view text : utf8)
        ok = WriteFile(folder / ("utf8-" + std::to_string(n++)), Bytes(text.begin(), text.end())) && ok;
    for (std::u16string_view text : utf16)
        ok = WriteFile(folder / ("utf16-" + std::to_string(n++)), Utf16LittleEndian(text)) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    for (const char* kind : {"psd", "layers", "res", "templates", "text"})
        std::filesystem::create_directories(folder / kind, error);

    bool ok = WritePictures(folder / "psd") && WriteLayerSections(folder / "layers") && WriteTexts(folder / "text");
#ifdef QUARNEL_FUZZ_PROGRAM_RESOURCES
    ok = WriteResources(folder, "program", QUARNEL_FUZZ_PROGRAM_RESOURCES) && ok;
    ok = WriteResources(folder, "layout-test", QUARNEL_FUZZ_TEST_RESOURCES) && ok;
#else
    std::fprintf(stderr, "%s: built without the resource compiler: no resource seeds\n", argv[0]);
#endif
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
