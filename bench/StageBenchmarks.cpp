// Benchmarks of the load's stages on their own, to see where a load's time
// goes: the display bitmap (allocation and white fill) and the pixel
// conversion of a ready sample block, 4096 x 4096, 8 bits.
#include "bench/StageBenchmarks.h"

#include "platform/core/gdi.h"
#include "psd/PsdDocument.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Times the two stages without reading a file: each benchmark fills a CPsdDocument by hand and
// calls the stage's method directly. The conversion needs the header, the palette for mode 2 and
// the bitmap in place first, and that setup stays outside the timed loop.
constexpr std::int32_t kSide = 4096;
constexpr std::int32_t kResolution = 2835;

void SetHeader(CPsdDocument& document, std::int16_t mode, std::int16_t channels)
{
    document.m_header.nColorMode = mode;
    document.m_header.nChannels = channels;
    document.m_header.nDepth = 8;
    document.m_header.nWidth = kSide;
    document.m_header.nHeight = kSide;
}

// The fixed seed gives the same bytes in every run, so results stay comparable. The shift takes
// bits 8 to 15 of each random number.
std::vector<BYTE> NoiseBlock(std::size_t nBytes)
{
    std::vector<BYTE> block(nBytes);
    std::minstd_rand random(7);
    for (BYTE& b : block)
        b = static_cast<BYTE>(random() >> 8);
    return block;
}

// One document serves all iterations, so replacing the previous bitmap is part of the measured
// time.
void BenchDisplayBitmap(benchmark::State& state)
{
    CPsdDocument document;
    for (auto _ : state) {
        document.CreateDisplayBitmap(kSide, kSide, kResolution, kResolution, 24);
        benchmark::DoNotOptimize(document.m_hBitmap);
    }
}

void BenchConvert(benchmark::State& state, std::int16_t mode, std::int16_t channels)
{
    CPsdDocument document;
    SetHeader(document, mode, channels);
    if (mode == 2) {
        // A palette for indexed pictures, which the document releases.
        document.m_colorModeData.nLength = 768;
        document.m_colorModeData.pData = new BYTE[768];
        // The cast wraps modulo 256: entry 100 is 700, stored as 188.
        for (int i = 0; i < 768; ++i)
            document.m_colorModeData.pData[i] = static_cast<BYTE>(i * 7);
    }
    document.CreateDisplayBitmap(kSide, kSide, kResolution, kResolution, 24);
    // One byte a sample: three channels need 4096 x 4096 x 3 = 50,331,648 bytes.
    const std::vector<BYTE> block = NoiseBlock(static_cast<std::size_t>(kSide) * kSide * channels);
    for (auto _ : state) {
        document.ConvertPixels(block.data());
        // Makes the compiler treat the written pixels as used, so the conversion cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.counters["s_per_px"] =
        benchmark::Counter(static_cast<double>(kSide) * kSide,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

void RegisterStageBenchmarks()
{
    benchmark::RegisterBenchmark("Stage/display_bitmap_4096", BenchDisplayBitmap)->Unit(benchmark::kMillisecond);
    // The trailing arguments are the colour mode and the channel count passed to BenchConvert.
    benchmark::RegisterBenchmark("Stage/convert_gray8_4096", BenchConvert, 1, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Stage/convert_indexed8_4096", BenchConvert, 2, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Stage/convert_rgb8_4096", BenchConvert, 3, 3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Stage/convert_cmyk8_4096", BenchConvert, 4, 4)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Stage/convert_lab8_4096", BenchConvert, 9, 3)->Unit(benchmark::kMillisecond);
}
