// What the converter counts against its budget before writing is at least
// what the scaling and the writers then ask for, so that a run's limit
// holds whatever the writer's buffers are.
#include "platform/core/gdi.h"
#include "tests/robustness/AllocationCounter.h"
#include "tests/support/TempFile.h"
#include "tools/PngWriter.h"
#include "tools/ScaleDown.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// Each test makes its input bitmap first, runs one call to WritePng or ScaleDown between
// AllocationCounter::Start and Stop, and compares the peak with the figure that PngWriterBytes or
// ScaleDownBytes gives for the same sizes. What was allocated before Start is the zero level and
// does not count. BitmapPtr hands every bitmap here back through DeleteObject.
struct BitmapCloser {
    void operator()(GdiBitmap* bitmap) const { DeleteObject(bitmap); }
};
using BitmapPtr = std::unique_ptr<GdiBitmap, BitmapCloser>;

// A bitmap of noise, which the compressor cannot shrink much.
BitmapPtr NoiseBitmap(LONG width, LONG height)
{
    BitmapPtr bitmap(platform::CreateRgbBitmap(width, height, 2835, 2835));
    std::uint32_t state = 12345;
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = bitmap->Row(y);
        for (LONG x = 0; x < width * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            // The fixed seed gives the same noise on every run. The top byte is taken because the
            // low bits of such a generator repeat after few steps, which would compress well.
            row[x] = static_cast<BYTE>(state >> 24);
        }
    }
    return bitmap;
}

TEST(OutputMemory, ThePngWriterHoldsNoMoreThanItSays)
{
    const struct {
        LONG nWidth, nHeight;
        unsigned nThreads;
    } cases[] = {{1, 1, 1}, {640, 480, 1}, {1500, 1100, 4}, {3000, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nWidth) + " x " + std::to_string(c.nHeight));
        const BitmapPtr bitmap = NoiseBitmap(c.nWidth, c.nHeight);
        PngOptions options;
        options.nThreads = c.nThreads;
        TempFile file(Bytes{});
        std::FILE* out = std::fopen(file.Path().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::string error;
        AllocationCounter::Start();
        const bool written = WritePng(out, *bitmap, options, error);
        // Stop comes before the assertions, whose messages may allocate. A failed write must end
        // the case, since it could stay under the bound by doing little.
        const AllocationCounter::Figures figures = AllocationCounter::Stop();
        std::fclose(out);
        ASSERT_TRUE(written) << error;
        EXPECT_LE(figures.nPeak, PngWriterBytes(c.nWidth, c.nHeight, options));
    }
}

TEST(OutputMemory, TheScalingHoldsNoMoreThanItSaysWhateverTheSourcesSize)
{
    // ScaleDownBytes is given only the output size, so a row of 200000 pixels, 600000 bytes, has
    // to fit the bound for 256 x 1.
    const struct {
        LONG nWidth, nHeight, nOutWidth, nOutHeight;
    } cases[] = {{4000, 3000, 256, 192}, {200000, 1, 256, 1}, {1, 70000, 1, 256}, {64, 64, 64, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nWidth) + " x " + std::to_string(c.nHeight));
        const BitmapPtr source(platform::CreateRgbBitmap(c.nWidth, c.nHeight, 2835, 2835));
        AllocationCounter::Start();
        const BitmapPtr scaled(ScaleDown(*source, c.nOutWidth, c.nOutHeight));
        const AllocationCounter::Figures figures = AllocationCounter::Stop();
        ASSERT_NE(scaled, nullptr);
        EXPECT_LE(figures.nPeak, ScaleDownBytes(c.nOutWidth, c.nOutHeight));
    }
}

} // namespace
