// Every implementation of the box filter against one slow reference
// (tests/support/ReferenceBoxFilter.h), over one table of cases: each
// stretch kernel forced on its own, the streaming scaler fed row by row and
// the whole-picture scaler. A kernel this processor lacks is skipped by
// name; a kernel that declines a case it should take fails.
#include "pixels/BoxScaler.h"
#include "pixels/Picture.h"
#include "pixels/ScaleDown.h"
#include "pixels/Stretch.h"
#include "pixels/StretchKernel.h"
#include "tests/support/ForcedStretchKernel.h"
#include "tests/support/ReferenceBoxFilter.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using pixels::Picture;
using pixels::PixelRect;
using pixels::StretchKernel;

enum class Filler {
    kDetail, // fine detail that every reduction mixes
    kNoise,  // random bytes
    kWhite,  // every byte 255: the largest sums
};

// A picture of the given pixel size: 3-byte pictures bottom-up, as a DIB
// section keeps them, 4-byte ones top row first, as a window's surface.
std::unique_ptr<Picture> MakePicture(int w, int h, int bytes, Filler filler, unsigned seed = 1)
{
    std::unique_ptr<Picture> picture;
    if (bytes == 3) {
        picture = pixels::MakeRgbPicture(w, h, pixels::PictureStart::kBlack);
    } else {
        picture = std::make_unique<Picture>();
        picture->nWidth = w;
        picture->nHeight = h;
        picture->nPixelBytes = 4;
        picture->bTopDown = true;
        picture->nStride = static_cast<std::size_t>(w) * 4;
        picture->pBits = std::make_shared<std::uint8_t[]>(picture->nStride * static_cast<std::size_t>(h));
    }
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = picture->Row(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bytes; ++c) {
                std::uint8_t& byte = row[static_cast<std::size_t>(x) * bytes + c];
                if (c == 3)
                    byte = 0x7F; // read by nothing
                else if (filler == Filler::kWhite)
                    byte = 255;
                else if (filler == Filler::kNoise)
                    byte = static_cast<std::uint8_t>(random());
                else
                    byte = static_cast<std::uint8_t>(c == 0   ? x * 37 + y * 11
                                                     : c == 1 ? y * 53 + x * 3
                                                              : (x ^ y) * 5 + 11);
            }
    }
    return picture;
}

ReferenceBgr PixelAt(const Picture& picture, int x, int y)
{
    const std::uint8_t* p = picture.Row(y) + static_cast<std::size_t>(x) * picture.nPixelBytes;
    return ReferenceBgr{p[0], p[1], p[2]};
}

// What declines a case: the batch kernel, the row kernel, or every kernel
// (stretches that average along neither axis go to the plain path).
enum Declines : unsigned {
    kTakenByAll = 0,
    kBatchDeclines = 1,
    kRowKernelDeclines = 2,
    kAllDecline = 3,
};

struct BoxCase {
    const char* what;
    Filler filler;
    int sw, sh;         // the source picture
    int xs, ys, ws, hs; // the source rectangle
    int dw, dh;         // the destination, drawn at (1, 2) of a picture 2 larger each way
    unsigned declines;
    int nCheckEvery = 1; // the rows and columns checked against the reference
    int nSourceBytes = 3;
};

const BoxCase kCases[] = {
    // Shrinks by small and large factors, and odd sizes.
    {"halved both ways", Filler::kDetail, 40, 30, 0, 0, 40, 30, 20, 15, kTakenByAll},
    {"a third, then not a whole factor", Filler::kNoise, 31, 29, 0, 0, 31, 29, 10, 7, kTakenByAll},
    {"odd sizes, every pixel mixing partial rows and columns", Filler::kNoise, 101, 37, 0, 0, 101, 37, 10, 4,
     kRowKernelDeclines},
    {"by nearly eight across, nine down", Filler::kNoise, 79, 89, 0, 0, 79, 89, 10, 10, kTakenByAll},
    {"just past what the row kernel's permutes reach", Filler::kNoise, 95, 95, 0, 0, 95, 95, 10, 10,
     kRowKernelDeclines},
    {"by about twelve, past the row kernel", Filler::kDetail, 1000, 600, 0, 0, 1000, 600, 83, 50, kRowKernelDeclines},
    {"a column wider than a piece of columns", Filler::kNoise, 2000, 20, 0, 0, 2000, 20, 3, 17, kRowKernelDeclines},
    {"rows wider than a piece of sums", Filler::kNoise, 11000, 40, 0, 0, 11000, 40, 37, 19, kRowKernelDeclines},
    {"a row of groups of fifteen and some left over", Filler::kNoise, 1000, 30, 0, 0, 1000, 30, 333, 9, kTakenByAll},
    {"rows that end inside a vector's bytes", Filler::kNoise, 101, 13, 0, 0, 101, 13, 23, 3, kTakenByAll},
    {"to one pixel", Filler::kNoise, 9, 9, 0, 0, 9, 9, 1, 1, kTakenByAll},
    {"one column to one pixel", Filler::kNoise, 1, 300, 0, 0, 1, 300, 1, 10, kRowKernelDeclines},
    {"one row shrunk", Filler::kNoise, 300, 1, 0, 0, 300, 1, 10, 1, kRowKernelDeclines},
    {"a one-pixel picture", Filler::kNoise, 1, 1, 0, 0, 1, 1, 1, 1, kAllDecline},
    // Enlargements and unchanged axes.
    {"1:1 is an exact copy", Filler::kNoise, 13, 7, 0, 0, 13, 7, 13, 7, kAllDecline},
    {"grown both ways", Filler::kDetail, 5, 4, 0, 0, 5, 4, 17, 9, kAllDecline},
    {"grown across past a piece of a row", Filler::kNoise, 600, 3, 0, 0, 600, 3, 2500, 5, kAllDecline},
    {"shrunk across, grown down", Filler::kNoise, 50, 4, 0, 0, 50, 4, 9, 35, kTakenByAll},
    {"grown across, shrunk down", Filler::kNoise, 4, 50, 0, 0, 4, 50, 21, 9, kTakenByAll},
    {"shrunk across, kept down", Filler::kNoise, 40, 30, 0, 0, 40, 30, 7, 30, kTakenByAll},
    {"kept across, shrunk down", Filler::kNoise, 40, 30, 0, 0, 40, 30, 40, 7, kTakenByAll},
    // Source rectangles partly outside the source, which reads black.
    {"a source rectangle partly outside", Filler::kDetail, 20, 20, -5, 3, 25, 20, 7, 6, kTakenByAll},
    {"part of the source", Filler::kNoise, 30, 30, 4, 6, 20, 10, 6, 4, kTakenByAll},
    {"rows outside the source", Filler::kNoise, 20, 20, 2, -30, 20, 50, 7, 10, kTakenByAll},
    // Sums and weights near what each kernel's integers hold.
    {"257 middle rows of 255, the most 16 bits add", Filler::kWhite, 5, 518, 0, 0, 5, 518, 2, 2, kRowKernelDeclines},
    {"258 middle rows of 255, past 16 bits", Filler::kWhite, 5, 520, 0, 0, 5, 520, 2, 2, kAllDecline},
    {"more source rows a row than 16 bits add", Filler::kNoise, 10, 600, 0, 0, 10, 600, 3, 2, kAllDecline},
    {"row weights of 32767, the most 16 bits hold", Filler::kWhite, 3, 40000, 0, 0, 3, 40000, 2, 32767, kTakenByAll},
    {"row weights past 16 bits", Filler::kNoise, 3, 40000, 0, 0, 3, 40000, 2, 33000, kTakenByAll},
    // 599 middle columns of 255 x 14000: 2^31 less 1.9 million.
    {"column sums just within 31 bits", Filler::kWhite, 601, 14000, 0, 0, 601, 14000, 1, 56, kRowKernelDeclines},
    {"column sums past 31 bits", Filler::kWhite, 602, 14000, 0, 0, 602, 14000, 1, 56, kAllDecline},
    {"a million rows, mostly outside the source: sums the batch's 31 bits do not promise", Filler::kNoise, 30, 8, 0, 0,
     30, 1000000, 3, 2, kBatchDeclines},
    {"a divisor past 2^28, mostly outside the source", Filler::kNoise, 8, 8, 0, 0, 20000, 14000, 3, 2, kTakenByAll},
    // From a 4-byte picture (a window's surface), which only the plain
    // path reads.
    {"from a surface, shrunk", Filler::kNoise, 50, 40, 0, 0, 50, 40, 9, 7, kAllDecline, 1, 4},
    {"from a surface, grown", Filler::kNoise, 5, 4, 0, 0, 5, 4, 9, 7, kAllDecline, 1, 4},
    // Large enough for bands on several threads (on a processor with more
    // than one core); every eleventh row and column is checked.
    {"bands on several threads", Filler::kDetail, 5000, 4700, 0, 0, 5000, 4700, 1111, 1044, kTakenByAll, 11},
};

// The implementations of the box filter.
enum class Filter { kPlain, kBatchAvx2, kRowKernel, kStreaming, kWholePicture };

std::optional<StretchKernel> KernelOf(Filter filter)
{
    switch (filter) {
    case Filter::kPlain: return StretchKernel::kPlain;
    case Filter::kBatchAvx2: return StretchKernel::kBatchAvx2;
    case Filter::kRowKernel: return StretchKernel::kRowAvx512Vbmi;
    default: return std::nullopt;
    }
}

std::string NameOf(Filter filter)
{
    if (filter == Filter::kStreaming)
        return "streaming";
    if (filter == Filter::kWholePicture)
        return "whole_picture";
    std::string name(pixels::KernelName(*KernelOf(filter)));
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

// The destination's pixels that differ from what should be there: the
// reference inside the drawn rectangle at (x0, y0), marker bytes outside,
// 255 in a 4-byte pixel's fourth byte.
int CountWrong(const Picture& dest, int x0, int y0, const BoxCase& c, const Picture& source)
{
    int nWrong = 0;
    const auto source3 = [&source](int x, int y) { return PixelAt(source, x, y); };
    for (int y = 0; y < dest.nHeight; ++y) {
        const bool rowInside = y >= y0 && y < y0 + c.dh;
        if (rowInside && (y - y0) % c.nCheckEvery != 0 && y - y0 != c.dh - 1)
            continue;
        for (int x = 0; x < dest.nWidth; ++x) {
            const bool inside = rowInside && x >= x0 && x < x0 + c.dw;
            if (inside && (x - x0) % c.nCheckEvery != 0 && x - x0 != c.dw - 1)
                continue;
            const ReferenceBgr wanted =
                inside ? ReferenceBoxFilter(source3, c.xs, c.ys, c.ws, c.hs, x - x0, y - y0, c.dw, c.dh, c.sw, c.sh)
                       : ReferenceBgr{0x5A, 0x5A, 0x5A};
            const ReferenceBgr got = PixelAt(dest, x, y);
            const bool alphaWrong =
                dest.nPixelBytes == 4 && dest.Row(y)[static_cast<std::size_t>(x) * 4 + 3] != (inside ? 0xFF : 0x5A);
            if ((got != wanted || alphaWrong) && nWrong++ < 3)
                ADD_FAILURE() << "(" << x << "," << y << "): " << int{got[0]} << "," << int{got[1]} << ","
                              << int{got[2]} << " not " << int{wanted[0]} << "," << int{wanted[1]} << ","
                              << int{wanted[2]} << (alphaWrong ? ", and the fourth byte is not 255" : "");
        }
    }
    return nWrong;
}

void Mark(Picture& picture)
{
    for (int y = 0; y < picture.nHeight; ++y)
        std::fill(picture.Row(y), picture.Row(y) + static_cast<std::size_t>(picture.nWidth) * picture.nPixelBytes,
                  std::uint8_t{0x5A});
}

// A stretch kernel forced: the case drawn at (1, 2), into a 4-byte picture
// for the fast kernels, into both sizes for the plain path.
void CheckKernel(StretchKernel kernel, const BoxCase& c)
{
    const auto source = MakePicture(c.sw, c.sh, c.nSourceBytes, c.filler);
    for (const int destBytes : {4, 3}) {
        if (destBytes == 3 && kernel != StretchKernel::kPlain)
            continue;
        SCOPED_TRACE(std::to_string(destBytes) + "-byte destination");
        const auto dest = MakePicture(c.dw + 2, c.dh + 2, destBytes, Filler::kNoise);
        Mark(*dest);
        StretchKernel taken = StretchKernel::kPlain;
        ASSERT_TRUE(pixels::Stretch(*source, PixelRect{c.xs, c.ys, c.ws, c.hs}, *dest, PixelRect{1, 2, c.dw, c.dh},
                                    PixelRect{0, 0, c.dw, c.dh}, pixels::kLongestAveraged, &taken));
        const bool declined = (kernel == StretchKernel::kBatchAvx2 && (c.declines & kBatchDeclines) != 0) ||
                              (kernel == StretchKernel::kRowAvx512Vbmi && (c.declines & kRowKernelDeclines) != 0) ||
                              c.declines == kAllDecline || destBytes == 3;
        EXPECT_EQ(pixels::KernelName(taken), pixels::KernelName(declined ? StretchKernel::kPlain : kernel));
        EXPECT_EQ(CountWrong(*dest, 1, 2, c, *source), 0);
    }
}

// The scalers take whole pictures, no larger than the source either way.
bool ScalerTakes(const BoxCase& c)
{
    return c.xs == 0 && c.ys == 0 && c.ws == c.sw && c.hs == c.sh && c.dw <= c.sw && c.dh <= c.sh &&
           c.nSourceBytes == 3;
}

void CheckScaler(Filter filter, const BoxCase& c)
{
    const auto source = MakePicture(c.sw, c.sh, 3, c.filler);
    const auto target = MakePicture(c.dw, c.dh, 3, Filler::kNoise);
    Mark(*target);
    if (filter == Filter::kWholePicture) {
        ASSERT_TRUE(pixels::ScaleDown(*source, *target));
    } else {
        pixels::CBoxScaler scaler(c.sw, c.sh, *target);
        for (int y = 0; y < c.sh; ++y) {
            EXPECT_FALSE(scaler.Done());
            scaler.AddRow(source->Row(y));
        }
        EXPECT_TRUE(scaler.Done());
    }
    EXPECT_EQ(CountWrong(*target, 0, 0, c, *source), 0);
}

class EveryBoxFilter : public testing::TestWithParam<Filter> {};

TEST_P(EveryBoxFilter, DrawsWhatTheSlowReferenceDraws)
{
    const Filter filter = GetParam();
    const std::optional<StretchKernel> kernel = KernelOf(filter);
    if (kernel && !pixels::ProcessorRuns(*kernel))
        GTEST_SKIP() << "the " << pixels::KernelName(*kernel) << " kernel needs " << pixels::KernelNeeds(*kernel)
                     << ", which this processor lacks";
    const CForcedStretchKernel force(kernel);
    for (const BoxCase& c : kCases) {
        SCOPED_TRACE(c.what);
        if (kernel)
            CheckKernel(*kernel, c);
        else if (ScalerTakes(c))
            CheckScaler(filter, c);
    }
    // Many sizes, reductions near the kernels' reach (a third by five to
    // eleven each way) and source rectangles partly outside.
    std::mt19937 random(7);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int n = 0; n < 300; ++n) {
        BoxCase c{"random", Filler::kNoise, 1 + below(300), 1 + below(60), 0, 0, 0, 0, 0, 0, kTakenByAll};
        const bool near = n % 3 == 0;
        c.dw = near ? std::max(1, c.sw / (5 + below(7))) : 1 + below(60);
        c.dh = near ? std::max(1, c.sh / (5 + below(7))) : 1 + below(20);
        const bool whole = !kernel || below(3) == 0;
        c.xs = whole ? 0 : below(4) == 0 ? -below(20) : below(8);
        c.ys = whole ? 0 : below(4) == 0 ? -below(20) : below(8);
        c.ws = whole ? c.sw : std::max(1, c.sw + below(9) - 4);
        c.hs = whole ? c.sh : std::max(1, c.sh + below(9) - 4);
        if (!kernel) {
            c.dw = std::min(c.dw, c.sw);
            c.dh = std::min(c.dh, c.sh);
        }
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " from (" + std::to_string(c.xs) + "," +
                     std::to_string(c.ys) + ") " + std::to_string(c.ws) + "x" + std::to_string(c.hs) + " into " +
                     std::to_string(c.dw) + "x" + std::to_string(c.dh));
        const auto source = MakePicture(c.sw, c.sh, 3, Filler::kNoise, static_cast<unsigned>(n));
        const auto dest = MakePicture(c.dw + 2, c.dh + 2, 4, Filler::kNoise);
        if (kernel) {
            Mark(*dest);
            ASSERT_TRUE(pixels::Stretch(*source, PixelRect{c.xs, c.ys, c.ws, c.hs}, *dest, PixelRect{1, 2, c.dw, c.dh},
                                        PixelRect{0, 0, c.dw, c.dh}));
            ASSERT_EQ(CountWrong(*dest, 1, 2, c, *source), 0);
        } else {
            CheckScaler(filter, c);
            if (HasFailure())
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Implementations, EveryBoxFilter,
                         testing::Values(Filter::kPlain, Filter::kBatchAvx2, Filter::kRowKernel, Filter::kStreaming,
                                         Filter::kWholePicture),
                         [](const testing::TestParamInfo<Filter>& info) { return NameOf(info.param); });

// With no kernel forced, a stretch takes the fastest kernel this processor
// runs that can take it: the row kernel first, then the widest batch.
TEST(StretchKernelChoice, TakesTheFastestKernelThatCanTakeTheStretch)
{
    const CForcedStretchKernel none(std::nullopt);
    const struct {
        const char* what;
        int sw, sh, dw, dh;
        bool bRowKernelReaches;
    } cases[] = {
        {"within the row kernel's reach", 400, 300, 100, 75, true},
        {"past it", 1200, 900, 100, 75, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StretchKernel wanted = StretchKernel::kPlain;
        for (const StretchKernel kernel : pixels::kEveryStretchKernel)
            if (pixels::ProcessorRuns(kernel) && (c.bRowKernelReaches || kernel != StretchKernel::kRowAvx512Vbmi)) {
                wanted = kernel;
                break;
            }
        const auto source = MakePicture(c.sw, c.sh, 3, Filler::kNoise);
        const auto dest = MakePicture(c.dw, c.dh, 4, Filler::kNoise);
        StretchKernel taken = StretchKernel::kPlain;
        ASSERT_TRUE(pixels::Stretch(*source, PixelRect{0, 0, c.sw, c.sh}, *dest, PixelRect{0, 0, c.dw, c.dh},
                                    PixelRect{0, 0, c.dw, c.dh}, pixels::kLongestAveraged, &taken));
        EXPECT_EQ(pixels::KernelName(taken), pixels::KernelName(wanted));
    }
}

// In a fresh process with QUARNEL_STRETCH_KERNEL=plain: 0 when the plain
// path draws a stretch the fast kernels can take.
int StretchUnderThePlainKernel()
{
    setenv("QUARNEL_STRETCH_KERNEL", "plain", 1);
    const auto source = MakePicture(400, 300, 3, Filler::kNoise);
    const auto dest = MakePicture(100, 75, 4, Filler::kNoise);
    StretchKernel taken = StretchKernel::kBatchAvx2;
    const PixelRect all{0, 0, 100, 75};
    pixels::Stretch(*source, PixelRect{0, 0, 400, 300}, *dest, all, all, pixels::kLongestAveraged, &taken);
    return taken == StretchKernel::kPlain && pixels::ForcedStretchKernel() == StretchKernel::kPlain ? 0 : 1;
}

// The benchmarks choose the kernel by the environment: read at the first
// stretch of a fresh process, it holds every stretch to the kernel named.
TEST(StretchKernelChoice, TheEnvironmentForcesAKernel)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(StretchUnderThePlainKernel()), testing::ExitedWithCode(0), "");
    for (const StretchKernel kernel : pixels::kEveryStretchKernel)
        EXPECT_EQ(pixels::KernelNamed(pixels::KernelName(kernel)), kernel);
    EXPECT_EQ(pixels::KernelNamed("avx9"), std::nullopt);
}

// Arguments that leave nothing to draw draw nothing.
TEST(Stretch, RefusesWhatItCannotDraw)
{
    const auto source = MakePicture(10, 10, 3, Filler::kNoise);
    const auto dest = MakePicture(10, 10, 4, Filler::kNoise);
    Picture empty;
    const PixelRect all{0, 0, 10, 10};
    EXPECT_FALSE(pixels::Stretch(empty, all, *dest, all, all));
    EXPECT_FALSE(pixels::Stretch(*source, all, empty, all, all));
    EXPECT_FALSE(pixels::Stretch(*source, PixelRect{0, 0, 0, 10}, *dest, all, all));
    EXPECT_FALSE(pixels::Stretch(*source, all, *dest, all, PixelRect{5, 0, 6, 10})) << "drawn leaves to";
    EXPECT_FALSE(pixels::Stretch(*source, all, *dest, PixelRect{1, 0, 10, 10}, all)) << "drawn leaves dest";
    EXPECT_TRUE(pixels::Stretch(*source, all, *dest, all, all));
}

} // namespace
