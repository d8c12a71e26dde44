// The converter's stages on one loaded picture, to choose by: the PNG row
// filters (per row against one fixed filter), the whole PNG writer at every
// level with the size each gives and on 1 to 8 threads at the default, and
// the thumbnail scaler against stb_image_resize's box filter.
//
// usage: quarnel_converter_bench [benchmark options] PICTURE.psd
#include "bench/StbResize.h"
#include "platform/core/cstring.h"
#include "platform/core/gdi.h"
#include "psd/PsdDocument.h"
#include "tools/PngRowFilter.h"
#include "tools/PngWriter.h"
#include "tools/ScaleDown.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FilterChoice {
    const char* szName;
    PngFilterChoice choice;
};

constexpr FilterChoice kChoices[] = {
    {"per_row", PngFilterChoice::PerRow}, {"up", PngFilterChoice::AlwaysUp}, {"paeth", PngFilterChoice::AlwaysPaeth}};

void RegisterFilters(const GdiBitmap& bitmap)
{
    for (const FilterChoice& choice : kChoices) {
        benchmark::RegisterBenchmark((std::string("filter/") + choice.szName).c_str(), [&bitmap, choice](
                                                                                           benchmark::State& state) {
            std::vector<BYTE> filtered(FilteredPngSize(bitmap));
            std::vector<BYTE> scratch(PngFilterScratchSize(bitmap.nWidth));
            for (auto _ : state)
                FilterPngRows(bitmap, choice.choice, 0, bitmap.nHeight, scratch.data(), filtered.data());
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

void RegisterPngWriter(const GdiBitmap& bitmap, int level, unsigned threads)
{
    const std::string name = "png/level" + std::to_string(level) + "/threads" + std::to_string(threads);
    benchmark::RegisterBenchmark(
        name.c_str(),
        [&bitmap, level, threads](benchmark::State& state) {
            std::size_t size = 0;
            for (auto _ : state) {
                size = 0;
                FILE* file = CountingFile(size);
                std::string error;
                if (!WritePng(file, bitmap, PngOptions{level, threads}, error))
                    state.SkipWithError(error.c_str());
                std::fclose(file);
            }
            state.counters["bytes"] = static_cast<double>(size);
            state.counters["held_MiB"] =
                static_cast<double>(PngWriterBytes(bitmap.nWidth, bitmap.nHeight, PngOptions{level, threads})) /
                (1 << 20);
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// Every level on one thread, then the default on more threads.
void RegisterPng(const GdiBitmap& bitmap)
{
    for (int level = kMinPngLevel; level <= kMaxPngLevel; ++level)
        RegisterPngWriter(bitmap, level, 1);
    for (const unsigned threads : {2u, 4u, 8u})
        RegisterPngWriter(bitmap, kDefaultPngLevel, threads);
}

void RegisterScaling(const GdiBitmap& bitmap, LONG longest)
{
    LONG width = 0;
    LONG height = 0;
    ScaledSize(bitmap.nWidth, bitmap.nHeight, longest, width, height);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    benchmark::RegisterBenchmark(("scale/box/" + size).c_str(), [&bitmap, width, height](benchmark::State& state) {
        for (auto _ : state)
            DeleteObject(ScaleDown(bitmap, width, height));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("scale/stb_box/" + size).c_str(), [&bitmap, width, height](benchmark::State& state) {
        std::vector<unsigned char> out(static_cast<std::size_t>(width) * height * 3);
        for (auto _ : state)
            ResizeWithStbBox(bitmap.pBits.get(), bitmap.nWidth, bitmap.nHeight, static_cast<int>(bitmap.nStride),
                             out.data(), width, height, width * 3, 3);
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [benchmark options] PICTURE.psd\n", argv[0]);
        return 2;
    }
    CPsdDocument document;
    if (document.Load(CString::FromUtf8(argv[1])) != 0 || document.m_hBitmap == nullptr) {
        std::fprintf(stderr, "%s does not load\n", argv[1]);
        return 1;
    }
    HBITMAP shown = platform::BitmapOf(*document.m_hBitmap);
    const GdiBitmap& bitmap = *shown;
    RegisterFilters(bitmap);
    RegisterPng(bitmap);
    RegisterScaling(bitmap, 256);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeleteObject(shown);
    return 0;
}
