// Scaling down for thumbnails: the size chosen, and exact box averages.
#include "tools/ScaleDown.h"

#include "tests/tools/ToolTestSupport.h"
#include "tools/ThumbnailRows.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// nLongest caps the longer side, and the shorter one follows in proportion: 1024 x 1352 with 128
// gives 97 x 128, as 1024 * 128 / 1352 is 96.95.
struct SizeCase {
    const char* szName;
    LONG nWidth, nHeight, nLongest;
    LONG nExpectedWidth, nExpectedHeight;
};

// The listing names the case, not its bytes.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.szName;
}

class ScaledSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(ScaledSizes, GiveTheLongerSideAndKeepTheProportions)
{
    const SizeCase& c = GetParam();
    // Every expected side is at least 1, so a call that left these zeros untouched would fail the
    // case.
    LONG width = 0;
    LONG height = 0;
    ScaledSize(c.nWidth, c.nHeight, c.nLongest, width, height);
    EXPECT_EQ(width, c.nExpectedWidth);
    EXPECT_EQ(height, c.nExpectedHeight);
}

// The exact short sides behind the rounding cases are 33.3, which becomes 33, and 33.5, which
// becomes 34. For 37 x 1 it is 0.27, which would round to no pixel at all, so 1 is the floor.
INSTANTIATE_TEST_SUITE_P(Pictures, ScaledSizes,
                         testing::Values(SizeCase{"Landscape", 4000, 3000, 256, 256, 192},
                                         SizeCase{"Portrait", 1024, 1352, 128, 97, 128},
                                         SizeCase{"Square", 640, 640, 100, 100, 100},
                                         SizeCase{"RoundsToNearest", 1000, 333, 100, 100, 33},
                                         SizeCase{"RoundsHalfUp", 1000, 335, 100, 100, 34},
                                         SizeCase{"ThinSideStaysOnePixel", 37, 1, 10, 10, 1},
                                         SizeCase{"SmallerIsNotEnlarged", 101, 55, 256, 101, 55},
                                         SizeCase{"EqualIsKept", 256, 100, 256, 256, 100}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.szName); });

// A bitmap whose rows are given as blue-green-red bytes, top row first.
HBITMAP BitmapOfRows(LONG width, const std::vector<Bytes>& rows)
{
    // The height is the number of rows, and each row must hold width * 3 bytes, since the copy
    // below runs to the row's own end and not to the width. The two resolutions differ so that a
    // swap of the axes would show. The caller deletes the bitmap.
    HBITMAP bitmap = platform::CreateRgbBitmap(width, static_cast<LONG>(rows.size()), 1234, 5678);
    for (std::size_t y = 0; y < rows.size(); ++y)
        std::copy(rows[y].begin(), rows[y].end(), bitmap->Row(static_cast<LONG>(y)));
    return bitmap;
}

Bytes RowOf(HBITMAP bitmap, LONG y)
{
    // Takes just the nWidth * 3 pixel bytes, so whatever may follow them in a row plays no part in
    // a comparison.
    return Bytes(bitmap->Row(y), bitmap->Row(y) + bitmap->nWidth * 3);
}

TEST(ScaleDown, AveragesWholeBlocks)
{
    HBITMAP source = BitmapOfRows(
        4, {{0, 0, 0, 10, 20, 30, 100, 100, 100, 0, 0, 0}, {40, 60, 80, 50, 100, 150, 0, 0, 0, 255, 255, 255}});
    // Halving both sides makes each output pixel the mean of one 2 x 2 block, with no pixel shared
    // between two outputs.
    HBITMAP scaled = ScaleDown(*source, 2, 1);
    ASSERT_NE(scaled, nullptr);
    // (0 + 10 + 40 + 50) / 4 = 25, (0 + 20 + 60 + 100) / 4 = 45, ...; 355 / 4 rounds to 89.
    EXPECT_EQ(RowOf(scaled, 0), (Bytes{25, 45, 65, 89, 89, 89}));
    EXPECT_EQ(scaled->header.biXPelsPerMeter, 1234) << "the resolution is kept";
    EXPECT_EQ(scaled->header.biYPelsPerMeter, 5678);
    DeleteObject(scaled);
    DeleteObject(source);
}

TEST(ScaleDown, WeighsPartlyCoveredPixelsByTheirShare)
{
    // Three pixels into two: each output pixel takes one whole pixel and
    // half of the middle one, so (0 * 2 + 90) / 3 = 30 and (90 + 180 * 2) / 3 = 150.
    HBITMAP source = BitmapOfRows(3, {{0, 0, 0, 90, 90, 90, 180, 180, 180}});
    HBITMAP scaled = ScaleDown(*source, 2, 1);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(RowOf(scaled, 0), (Bytes{30, 30, 30, 150, 150, 150}));
    DeleteObject(scaled);
    DeleteObject(source);
}

TEST(ScaleDown, TheSameSizeIsACopy)
{
    HandMadeBitmap source(5, 3, 0, 0);
    source.Paint();
    HBITMAP scaled = ScaleDown(*source.Handle(), 5, 3);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(BitmapPixels(scaled), BitmapPixels(source.Handle()));
    DeleteObject(scaled);
}

TEST(ScaleDown, KeepsTheMeanColourOfAnyPicture)
{
    // Odd sizes and noise: every output pixel mixes partial rows and columns.
    const LONG width = 101;
    const LONG height = 37;
    HBITMAP source = platform::CreateRgbBitmap(width, height);
    // The fixed seed gives the same picture on every run. The unsigned product wraps at 32 bits,
    // which is well defined, and the top byte is used because the low bits of such a generator
    // repeat after short periods.
    std::uint32_t noise = 1;
    double sourceSum[3] = {};
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width * 3; ++x) {
            noise = noise * 1664525u + 1013904223u;
            source->Row(y)[x] = static_cast<BYTE>(noise >> 24);
            sourceSum[x % 3] += source->Row(y)[x];
        }
    // Each output pixel covers 10.1 x 9.25 source pixels, so neither direction divides evenly.
    HBITMAP scaled = ScaleDown(*source, 10, 4);
    ASSERT_NE(scaled, nullptr);
    double scaledSum[3] = {};
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 30; ++x)
            scaledSum[x % 3] += scaled->Row(y)[x];
    // Exact box averages give every source pixel the same total weight, so the mean changes only
    // by rounding. That is at most half a step per output byte, hence the tolerance of 0.5. The 40
    // is the 10 x 4 output pixels.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(scaledSum[c] / 40, sourceSum[c] / (width * height), 0.5) << "channel " << c;
    DeleteObject(scaled);
    DeleteObject(source);
}

TEST(ScaleDown, RefusesToEnlarge)
{
    HandMadeBitmap source(4, 4, 0, 0);
    // One side too large is enough for a refusal, even when the other stays the same. The refusal
    // is a null result, so there is nothing to delete.
    EXPECT_EQ(ScaleDown(*source.Handle(), 5, 4), nullptr);
    EXPECT_EQ(ScaleDown(*source.Handle(), 4, 0), nullptr);
}

// Rows handed over in bands as a load makes them give the thumbnail that
// scaling the whole bitmap gives, byte for byte.
TEST(ThumbnailRows, BandsGiveTheWholeBitmapsThumbnail)
{
    struct Case {
        const char* what;
        LONG nWidth, nHeight, nLongest, nBandRows;
    };
    // The bands end differently: 203 rows are exactly 29 bands of 7, 300 rows leave 12 for the
    // last band of 16, 128 rows leave 2 for the last band of 3, and 90 rows fit in a single band
    // of 500.
    for (const Case& c : {Case{"landscape in bands of 7", 301, 203, 64, 7}, Case{"portrait row by row", 97, 410, 50, 1},
                          Case{"band taller than the picture", 120, 90, 33, 500}, Case{"one column", 1, 300, 10, 16},
                          Case{"halved exactly", 256, 128, 128, 3}}) {
        SCOPED_TRACE(c.what);
        HBITMAP source = platform::CreateRgbBitmap(c.nWidth, c.nHeight, 2834, 3780);
        ASSERT_NE(source, nullptr);
        std::uint32_t noise = 7;
        for (LONG y = 0; y < c.nHeight; ++y)
            for (LONG i = 0; i < c.nWidth * 3; ++i) {
                noise = noise * 1103515245u + 12345u;
                // Half the noise is at most 127 and the slope at most 127, so the sum stays within
                // a byte and never wraps.
                source->Row(y)[i] = static_cast<BYTE>((noise >> 24) / 2 + (i + y) % 128);
            }
        LONG width = 0;
        LONG height = 0;
        ScaledSize(c.nWidth, c.nHeight, c.nLongest, width, height);
        HBITMAP whole = ScaleDown(*source, width, height);
        ASSERT_NE(whole, nullptr);

        CThumbnailRows rows(c.nLongest);
        ASSERT_TRUE(rows.Takes(c.nWidth, c.nHeight));
        // What is held while rows arrive has to count more than the finished thumbnail's pixels.
        // The cast comes first so that the product is computed in 64 bits.
        EXPECT_GT(rows.HeldBytes(c.nWidth, c.nHeight), static_cast<std::uint64_t>(width) * height * 3);
        ASSERT_TRUE(rows.Begin({c.nWidth, c.nHeight, 2834, 3780}));
        // One band bitmap is reused for all the rows. After a short last band its remaining rows
        // are stale, so TakeRows must go by n: with 128 rows in bands of 3, the third row still
        // holds row 125.
        HBITMAP band = platform::CreateRgbBitmap(c.nWidth, c.nBandRows);
        for (LONG first = 0; first < c.nHeight; first += c.nBandRows) {
            const LONG n = std::min(c.nBandRows, c.nHeight - first);
            for (LONG r = 0; r < n; ++r)
                std::copy(source->Row(first + r), source->Row(first + r) + c.nWidth * 3, band->Row(r));
            // Asked before each band, with no whole bitmap to fall back on, so null is the only
            // right answer until all rows are in.
            EXPECT_EQ(rows.Thumbnail(nullptr), nullptr) << "not before the last row";
            EXPECT_TRUE(rows.TakeRows(*band, n));
        }
        const pixels::Picture* thumbnail = rows.Thumbnail(nullptr);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->nXPelsPerMeter, 2834);
        EXPECT_EQ(thumbnail->nYPelsPerMeter, 3780);
        // The size is asserted, not just expected, because the loop below reads that many rows and
        // bytes from the thumbnail.
        ASSERT_EQ(thumbnail->nWidth, width);
        ASSERT_EQ(thumbnail->nHeight, height);
        for (LONG y = 0; y < height; ++y)
            EXPECT_EQ(Bytes(thumbnail->Row(y), thumbnail->Row(y) + width * 3), RowOf(whole, y)) << "row " << y;
        DeleteObject(band);
        DeleteObject(whole);
        DeleteObject(source);
    }
}

TEST(ThumbnailRows, TakesPicturesLargerThanTheThumbnailAndNotTooLow)
{
    const CThumbnailRows rows(256);
    // A longer side equal to the limit is already declined; 257 is the first width taken.
    EXPECT_FALSE(rows.Takes(256, 100));
    EXPECT_FALSE(rows.Takes(40, 30));
    EXPECT_TRUE(rows.Takes(257, 30));
    EXPECT_TRUE(rows.Takes(10, 8000));
    // Its sums down would outweigh the strip's bitmap.
    EXPECT_FALSE(rows.Takes(100000, 10));
}

// A picture it declines is loaded whole; its thumbnail is made from it,
// and is the picture itself when no larger.
TEST(ThumbnailRows, MakesTheThumbnailOfAPictureItDeclinedFromTheWhole)
{
    // The two are declined for different reasons: 40 x 30 is no larger than the thumbnail, while
    // 3000 x 10 is larger but too low.
    for (const auto& [width, height] : {std::pair{40, 30}, std::pair{3000, 10}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        HBITMAP whole = platform::CreateRgbBitmap(width, height, 2834, 2834);
        ASSERT_NE(whole, nullptr);
        for (LONG y = 0; y < height; ++y)
            for (LONG i = 0; i < width * 3; ++i)
                whole->Row(y)[i] = static_cast<BYTE>(y * 7 + i);
        CThumbnailRows rows(256);
        ASSERT_FALSE(rows.Takes(width, height));
        // Neither Begin nor TakeRows has been called: for a declined picture the whole bitmap is
        // the only source.
        const pixels::Picture* thumbnail = rows.Thumbnail(whole);
        ASSERT_NE(thumbnail, nullptr);
        if (width <= 256) {
            // This compares addresses, not pixels, so the thumbnail must not be deleted on its
            // own.
            EXPECT_EQ(thumbnail, whole) << "no larger than the thumbnail: the picture itself";
        } else {
            LONG w = 0;
            LONG h = 0;
            ScaledSize(width, height, 256, w, h);
            HBITMAP expected = ScaleDown(*whole, w, h);
            ASSERT_EQ(thumbnail->nWidth, w);
            for (LONG y = 0; y < h; ++y)
                EXPECT_EQ(Bytes(thumbnail->Row(y), thumbnail->Row(y) + w * 3), RowOf(expected, y)) << "row " << y;
            DeleteObject(expected);
        }
        // Deleted only after the last read through thumbnail, which may point to this very bitmap.
        DeleteObject(whole);
    }
}

} // namespace
