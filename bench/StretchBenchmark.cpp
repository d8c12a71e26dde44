// What a resize frame's stretch is made of: reading the picture, and the
// arithmetic. Three figures for a picture stretched to fit 1920 x 1080, as
// the viewer's resize frame does (bench/PaintBenchmark.cpp):
//   ReadPicture        every byte of the picture read once, in the order it
//                      lies in memory: the least a frame can cost, since
//                      averaging reads every source pixel;
//   StretchPicture     the stretch itself, into a window's surface;
//   StretchArithmetic  the same stretch from a picture whose rows all share
//                      one row's store, which stays in the nearest caches:
//                      the arithmetic alone, with no wait on the memory.
// And StretchIntoSmallWindow: the 8000 x 6000 picture into a 720 x 540
// window, a reduction by eleven, past the row kernel's reach.
// Run on one core (`taskset -c N`) to compare them; with more cores a
// large stretch is shared among threads. QUARNEL_STRETCH_KERNEL=plain,
// batch-avx2 or row-avx512vbmi holds every stretch to that kernel
// (pixels/StretchKernel.h); the label names the kernel held to.
#include "bench/FramePicture.h"
#include "pixels/StretchKernel.h"
#include "platform/core/gdi.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr LONG kWindowWidth = 1920;
constexpr LONG kWindowHeight = 1080;

// A picture of the given size whose every row is the same store of one row.
HBITMAP OneRowPicture(LONG width, LONG height)
{
    HBITMAP picture = bench::MakeDetailPicture(width, 1);
    if (picture == nullptr)
        return nullptr;
    // Row(y) steps back nStride bytes a row from the last row's store: with
    // no stride every row is the first.
    picture->nHeight = height;
    picture->header.biHeight = height;
    picture->nStride = 0;
    return picture;
}

void ReadPicture(benchmark::State& state)
{
    const LONG width = static_cast<LONG>(state.range(0));
    const LONG height = static_cast<LONG>(state.range(1));
    HBITMAP picture = bench::MakeDetailPicture(width, height);
    if (picture == nullptr) {
        state.SkipWithError("no picture");
        return;
    }
    // Rows lie one after another, the last picture row first.
    const BYTE* bytes = picture->Row(height - 1);
    const std::size_t size = picture->nStride * static_cast<std::size_t>(height);
    // Added a cache line at a time in four running sums, so that the
    // additions keep up with the memory.
    for (auto _ : state) {
        std::uint64_t sums[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i + 64 <= size; i += 64)
            for (std::size_t j = 0; j < 8; ++j) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i + 8 * j, 8);
                sums[j % 4] += word;
            }
        benchmark::DoNotOptimize(sums);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
    DeleteObject(picture);
}

void Stretch(benchmark::State& state, HBITMAP picture, LONG windowWidth = kWindowWidth,
             LONG windowHeight = kWindowHeight)
{
    const std::optional<pixels::StretchKernel> forced = pixels::ForcedStretchKernel();
    state.SetLabel(forced ? std::string(pixels::KernelName(*forced)) : "the fastest");
    HBITMAP surface = platform::ResizeSurface(nullptr, windowWidth, windowHeight);
    HDC source = CreateCompatibleDC(nullptr);
    HDC dest = CreateCompatibleDC(nullptr);
    if (picture == nullptr || surface == nullptr || source == nullptr || dest == nullptr) {
        state.SkipWithError("no picture or no surface");
        DeleteDC(dest);
        DeleteDC(source);
        DeleteObject(surface);
        return;
    }
    SelectObject(source, picture);
    SelectObject(dest, surface);
    const LONG w = picture->nWidth, h = picture->nHeight;
    bool smaller = false;
    for (auto _ : state) {
        // Fitted as the viewer fits it, into a window a pixel smaller every
        // other frame, as a resize does.
        const LONG shrink = smaller ? 1 : 0;
        const bench::FittedSize fit = bench::FitIntoWindow(w, h, windowWidth - shrink, windowHeight - shrink);
        smaller = !smaller;
        benchmark::DoNotOptimize(StretchBlt(dest, 0, 0, fit.nWidth, fit.nHeight, source, 0, 0, w, h, SRCCOPY));
    }
    DeleteDC(dest);
    DeleteDC(source);
    DeleteObject(surface);
}

void StretchPicture(benchmark::State& state)
{
    HBITMAP picture = bench::MakeDetailPicture(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    Stretch(state, picture);
    DeleteObject(picture);
}

void StretchArithmetic(benchmark::State& state)
{
    HBITMAP picture = OneRowPicture(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    Stretch(state, picture);
    DeleteObject(picture);
}

void StretchIntoSmallWindow(benchmark::State& state)
{
    HBITMAP picture = bench::MakeDetailPicture(static_cast<LONG>(state.range(0)), static_cast<LONG>(state.range(1)));
    Stretch(state, picture, 720, 540);
    DeleteObject(picture);
}

// The pictures of the viewer's paint benchmark that a frame averages.
void PictureSizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"w", "h"})->Args({4096, 4096})->Args({8000, 6000})->Unit(benchmark::kMillisecond);
}

BENCHMARK(ReadPicture)->Apply(PictureSizes);
BENCHMARK(StretchPicture)->Apply(PictureSizes)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(StretchArithmetic)->Apply(PictureSizes)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(StretchIntoSmallWindow)
    ->ArgNames({"w", "h"})
    ->Args({8000, 6000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
