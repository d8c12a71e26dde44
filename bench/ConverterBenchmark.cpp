// The converter's own stage on one loaded picture, to choose by: the
// thumbnail scaler against stb_image_resize's box filter. The PNG writer's
// stages are measured on their own (ImageFileBenchmark.cpp).
//
// usage: quarnel_converter_bench [benchmark options] PICTURE.psd
#include "bench/StbResize.h"
#include "platform/core/cstring.h"
#include "platform/core/gdi.h"
#include "psd/PsdDocument.h"
#include "tools/ScaleDown.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The lambdas run later, inside RunSpecifiedBenchmarks, and hold the bitmap by reference, so it
// must outlive that call. The target width and height are captured by value.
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
    // The output buffer is allocated once, outside the timed loop, with packed rows of width * 3
    // bytes. The box scaler's loop above also times the deletion of the bitmap it gets in each
    // pass.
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
    // Initialize takes the benchmark options it knows out of argv, so what remains must be the
    // program name and one picture.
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
    // The registered benchmarks read through this handle's bitmap, so the handle is deleted after
    // they have run.
    HBITMAP shown = platform::BitmapOf(*document.m_hBitmap);
    const GdiBitmap& bitmap = *shown;
    RegisterScaling(bitmap, 256);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeleteObject(shown);
    return 0;
}
