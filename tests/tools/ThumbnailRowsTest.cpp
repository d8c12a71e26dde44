// The thumbnail of a load, row by row from its bands, or made from the
// whole picture it declined.
#include "tools/ThumbnailRows.h"

#include "tests/tools/ToolTestSupport.h"
#include "tools/ScaleDown.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The pixel bytes of one row, three to a pixel and without padding, so that rows from bitmaps and
// plain pictures can be compared. The row has to lie within the bitmap.
Bytes RowOf(HBITMAP bitmap, LONG y)
{
    return Bytes(bitmap->Row(y), bitmap->Row(y) + bitmap->nWidth * 3);
}

// The converter's bitmap of the ground floor's scaling keeps the source's
// resolution.
TEST(ScaleDown, GivesABitmapOfTheSourcesResolution)
{
    // Two different resolutions, so that a mix-up of the axes would show.
    HandMadeBitmap source(5, 3, 1234, 5678);
    source.Paint();
    HBITMAP scaled = ScaleDown(*source.Handle(), 2, 1);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->header.biXPelsPerMeter, 1234);
    EXPECT_EQ(scaled->header.biYPelsPerMeter, 5678);
    DeleteObject(scaled);
    // One pixel wider at the same height is enough to be refused, and the refusal is a null
    // bitmap.
    EXPECT_EQ(ScaleDown(*source.Handle(), 6, 3), nullptr) << "never enlarged";
}

// Rows handed over in bands as a load makes them give the thumbnail that
// scaling the whole bitmap gives, byte for byte.
TEST(ThumbnailRows, BandsGiveTheWholeBitmapsThumbnail)
{
    struct Case {
        const char* what;
        LONG nWidth, nHeight, nLongest, nBandRows;
    };
    // The bands end in different ways: 203 rows make 29 full bands of 7, 300 rows make 18 of 16
    // and one of 12, and 90 rows fit in a single band of 500.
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
                // At most 127 + 127 = 254, so the sum fits in a byte.
                source->Row(y)[i] = static_cast<BYTE>((noise >> 24) / 2 + (i + y) % 128);
            }
        LONG width = 0;
        LONG height = 0;
        ScaledSize(c.nWidth, c.nHeight, c.nLongest, width, height);
        HBITMAP whole = ScaleDown(*source, width, height);
        ASSERT_NE(whole, nullptr);

        CThumbnailRows rows(c.nLongest);
        ASSERT_TRUE(rows.Takes(c.nWidth, c.nHeight));
        // While it works it holds more than the finished thumbnail's pixels.
        EXPECT_GT(rows.HeldBytes(c.nWidth, c.nHeight), static_cast<std::uint64_t>(width) * height * 3);
        // Rows may come only after this call, which also tells the resolution: the band below is
        // made without one, so the values checked at the end have to come from here.
        ASSERT_TRUE(rows.Begin({c.nWidth, c.nHeight, 2834, 3780}));
        // One bitmap serves for all the bands, each copied over the one before, so TakeRows has to
        // be done with the rows when it returns.
        HBITMAP band = platform::CreateRgbBitmap(c.nWidth, c.nBandRows);
        for (LONG first = 0; first < c.nHeight; first += c.nBandRows) {
            // The last band may be short: with 90 rows and bands of 500, n is 90, and the 410 rows
            // below are not part of the picture.
            const LONG n = std::min(c.nBandRows, c.nHeight - first);
            for (LONG r = 0; r < n; ++r)
                std::copy(source->Row(first + r), source->Row(first + r) + c.nWidth * 3, band->Row(r));
            EXPECT_EQ(rows.Thumbnail(nullptr), nullptr) << "not before the last row";
            EXPECT_TRUE(rows.TakeRows(*band, n));
        }
        // With no whole picture to fall back on, a thumbnail here can only come from the rows
        // handed over.
        const pixels::Picture* thumbnail = rows.Thumbnail(nullptr);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->nXPelsPerMeter, 2834);
        EXPECT_EQ(thumbnail->nYPelsPerMeter, 3780);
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
    // A longer side of exactly 256 already fits and is not taken; 257 is the first that is.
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
    // Declined for two different reasons: 40 x 30 already fits, and 3000 x 10 is too low for its
    // width.
    for (const auto& [width, height] : {std::pair{40, 30}, std::pair{3000, 10}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        HBITMAP whole = platform::CreateRgbBitmap(width, height, 2834, 2834);
        ASSERT_NE(whole, nullptr);
        for (LONG y = 0; y < height; ++y)
            for (LONG i = 0; i < width * 3; ++i)
                whole->Row(y)[i] = static_cast<BYTE>(y * 7 + i);
        CThumbnailRows rows(256);
        ASSERT_FALSE(rows.Takes(width, height));
        // Neither Begin nor TakeRows came before this, so the whole picture is the only source.
        const pixels::Picture* thumbnail = rows.Thumbnail(whole);
        ASSERT_NE(thumbnail, nullptr);
        if (width <= 256) {
            // Compares pointers and not pixels: no copy is made.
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
        // Deleted only after the last look at the thumbnail, which may be this very bitmap.
        DeleteObject(whole);
    }
}

} // namespace
