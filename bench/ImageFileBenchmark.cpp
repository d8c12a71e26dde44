// The picture files' stages on one picture, to choose by: the PNG row
// filters (per row against one fixed filter), and the whole PNG writer at
// every level with the size each gives and on 1 to 8 threads at the
// default. The picture comes from a BMP file as the converter writes it.
//
// usage: quarnel_imagefile_bench [benchmark options] PICTURE.bmp
#include "bench/BmpPicture.h"
#include "imagefile/PngRowFilter.h"
#include "imagefile/PngWriter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using imagefile::PngFilterChoice;
using imagefile::PngOptions;

struct FilterChoice {
    const char* szName;
    PngFilterChoice choice;
};

constexpr FilterChoice kChoices[] = {
    {"per_row", PngFilterChoice::PerRow}, {"up", PngFilterChoice::AlwaysUp}, {"paeth", PngFilterChoice::AlwaysPaeth}};

void RegisterFilters(const pixels::Picture& picture)
{
    for (const FilterChoice& choice : kChoices) {
        benchmark::RegisterBenchmark((std::string("filter/") + choice.szName).c_str(), [&picture, choice](
                                                                                           benchmark::State& state) {
            std::vector<std::uint8_t> filtered(imagefile::FilteredPngSize(picture));
            std::vector<std::uint8_t> scratch(imagefile::PngFilterScratchSize(picture.nWidth));
            for (auto _ : state)
                imagefile::FilterPngRows(picture, choice.choice, 0, picture.nHeight, scratch.data(), filtered.data());
        })->Unit(benchmark::kMillisecond);
    }
}

// A stream that only counts what is written to it, so that the writer's
// time is not the file system's.
FILE* CountingFile(std::size_t& count)
{
    cookie_io_functions_t functions{};
    functions.write = [](void* cookie, const char*, std::size_t n) -> ssize_t {
        *static_cast<std::size_t*>(cookie) += n;
        return static_cast<ssize_t>(n);
    };
    return fopencookie(&count, "w", functions);
}

void RegisterPngWriter(const pixels::Picture& picture, int level, unsigned threads)
{
    const std::string name = "png/level" + std::to_string(level) + "/threads" + std::to_string(threads);
    benchmark::RegisterBenchmark(name.c_str(),
                                 [&picture, level, threads](benchmark::State& state) {
                                     std::size_t size = 0;
                                     for (auto _ : state) {
                                         size = 0;
                                         FILE* file = CountingFile(size);
                                         std::string error;
                                         if (!imagefile::WritePng(file, picture, PngOptions{level, threads}, error))
                                             state.SkipWithError(error.c_str());
                                         std::fclose(file);
                                     }
                                     state.counters["bytes"] = static_cast<double>(size);
                                     state.counters["held_MiB"] =
                                         static_cast<double>(imagefile::PngWriterBytes(picture.nWidth, picture.nHeight,
                                                                                       PngOptions{level, threads})) /
                                         (1 << 20);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// Every level on one thread, then the default on more threads.
void RegisterPng(const pixels::Picture& picture)
{
    for (int level = imagefile::kMinPngLevel; level <= imagefile::kMaxPngLevel; ++level)
        RegisterPngWriter(picture, level, 1);
    for (const unsigned threads : {2u, 4u, 8u})
        RegisterPngWriter(picture, imagefile::kDefaultPngLevel, threads);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [benchmark options] PICTURE.bmp\n", argv[0]);
        return 2;
    }
    std::string error;
    const std::unique_ptr<pixels::Picture> picture = ReadBmpPicture(argv[1], error);
    if (!picture) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    RegisterFilters(*picture);
    RegisterPng(*picture);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
