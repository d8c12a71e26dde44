// What the converter counts against its budget before writing is at least
// what the scaling then asks for, so that a run's limit holds whatever the
// scaling's buffers are (the PNG writer's own figure is checked with the
// writer, tests/imagefile/WriterMemoryTest.cpp).
#include "platform/core/gdi.h"
#include "tests/robustness/AllocationCounter.h"
#include "tools/ScaleDown.h"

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
