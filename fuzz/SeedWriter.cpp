// Writes the project's own sample files into a folder as the fuzzer's seeds,
// and a few of them end to end so that the fuzzer starts with pairs of files
// loaded one after the other.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/SampleFiles.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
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
    std::filesystem::create_directories(folder, error);

    const std::vector<SampleFile> files = SampleFiles();
    bool ok = true;
    for (const SampleFile& file : files)
        ok = WriteFile(folder / (file.name + ".psd"), file.bytes) && ok;
    for (std::size_t i = 0; i + 1 < files.size(); i += 3) {
        Bytes pair = files[i].bytes;
        pair.insert(pair.end(), files[i + 1].bytes.begin(), files[i + 1].bytes.end());
        ok = WriteFile(folder / ("pair-" + files[i].name + "+" + files[i + 1].name + ".psd"), pair) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
