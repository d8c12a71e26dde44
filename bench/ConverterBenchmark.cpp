// The converter's stages on one loaded picture, to choose by: the PNG row
// filters (per row against one fixed filter), deflate at every level of
// libdeflate with the size each gives, and the thumbnail scaler against
// stb_image_resize's box filter.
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
#include <libdeflate.h>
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

std::vector<BYTE> Filtered(const GdiBitmap& bitmap, PngFilterChoice choice)
{
    std::vector<BYTE> filtered(FilteredPngSize(bitmap));
    FilterPngRows(bitmap, choice, 0, bitmap.nHeight, filtered.data());
    return filtered;
}

void RegisterFilters(const GdiBitmap& bitmap)
{
    for (const FilterChoice& choice : kChoices) {
        benchmark::RegisterBenchmark((std::string("filter/") + choice.szName).c_str(), [&bitmap, choice](
                                                                                           benchmark::State& state) {
            std::vector<BYTE> filtered(FilteredPngSize(bitmap));
            for (auto _ : state)
                FilterPngRows(bitmap, choice.choice, 0, bitmap.nHeight, filtered.data());
        })->Unit(benchmark::kMillisecond);
    }
}

// One compression each: the slow levels take seconds on a large picture.
void RegisterDeflate(const GdiBitmap& bitmap)
{
    for (const FilterChoice& choice : kChoices) {
        auto filtered = std::make_shared<std::vector<BYTE>>(Filtered(bitmap, choice.choice));
        for (int level = kMinPngLevel; level <= kMaxPngLevel; ++level) {
            const std::string name = std::string("deflate/") + choice.szName + "/level" + std::to_string(level);
            benchmark::RegisterBenchmark(
                name.c_str(),
                [filtered, level](benchmark::State& state) {
                    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
                    std::vector<BYTE> out(libdeflate_zlib_compress_bound(compressor, filtered->size()));
                    std::size_t size = 0;
                    for (auto _ : state)
                        size = libdeflate_zlib_compress(compressor, filtered->data(), filtered->size(), out.data(),
                                                        out.size());
                    libdeflate_free_compressor(compressor);
                    state.counters["bytes"] = static_cast<double>(size);
                })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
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
    const GdiBitmap& bitmap = *document.m_hBitmap;
    RegisterFilters(bitmap);
    RegisterDeflate(bitmap);
    RegisterScaling(bitmap, 256);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
