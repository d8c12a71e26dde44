// What the PNG writer says it holds is at least what it then asks for, so
// that a caller counting its figure against a memory limit holds to it
// whatever the chunks and threads are.
#include "imagefile/PngWriter.h"
#include "tests/imagefile/WriterTestSupport.h"
#include "tests/robustness/AllocationCounter.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// A picture of noise, which the compressor cannot shrink much.
std::unique_ptr<pixels::Picture> NoisePicture(std::int32_t width, std::int32_t height)
{
    auto picture = MakeTestPicture(width, height, 2835, 2835);
    std::uint32_t state = 12345;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture->Row(y);
        for (std::int32_t x = 0; x < width * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = static_cast<std::uint8_t>(state >> 24);
        }
    }
    return picture;
}

TEST(WriterMemory, ThePngWriterHoldsNoMoreThanItSays)
{
    const struct {
        std::int32_t nWidth, nHeight;
        unsigned nThreads;
    } cases[] = {{1, 1, 1}, {640, 480, 1}, {1500, 1100, 4}, {3000, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nWidth) + " x " + std::to_string(c.nHeight));
        const auto picture = NoisePicture(c.nWidth, c.nHeight);
        imagefile::PngOptions options;
        options.nThreads = c.nThreads;
        std::FILE* out = std::fopen(ScratchPath("memory.png").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::string error;
        AllocationCounter::Start();
        const bool written = imagefile::WritePng(out, *picture, options, error);
        const AllocationCounter::Figures figures = AllocationCounter::Stop();
        std::fclose(out);
        ASSERT_TRUE(written) << error;
        EXPECT_LE(figures.nPeak, imagefile::PngWriterBytes(c.nWidth, c.nHeight, options));
    }
}

} // namespace
