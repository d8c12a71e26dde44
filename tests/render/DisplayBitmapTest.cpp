#include "tests/render/RenderFixture.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

TEST(DisplayBitmap, IsAWhiteBottomUpBitmapOfThePictureSizeAndResolution)
{
    HandMadeDocument doc;
    doc->CreateDisplayBitmap(3, 2, 2834, 3780, 24);
    ASSERT_NE(doc->m_hBitmap, nullptr);
    const pixels::Picture& picture = *doc->m_hBitmap;
    EXPECT_EQ(picture.nWidth, 3);
    EXPECT_EQ(picture.nHeight, 2);
    EXPECT_FALSE(picture.bTopDown);
    EXPECT_EQ(picture.nPixelBytes, 3);
    EXPECT_EQ(picture.nStride, 12u);
    EXPECT_EQ(picture.nXPelsPerMeter, 2834);
    EXPECT_EQ(picture.nYPelsPerMeter, 3780);
    EXPECT_EQ(BitmapPixels(doc->m_hBitmap), std::vector<COLORREF>(6, kWhite));
    // As a bitmap for the painter: a 24-bit bottom-up DIB section.
    HBITMAP bitmap = platform::BitmapOf(picture);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->header.biSize, 40u);
    EXPECT_EQ(bitmap->header.biHeight, 2) << "positive: bottom-up";
    EXPECT_EQ(bitmap->header.biBitCount, 24);
    EXPECT_EQ(bitmap->header.biXPelsPerMeter, 2834);
    EXPECT_EQ(bitmap->pBits.get(), picture.pBits.get()) << "the pixels are shared, not copied";
    DeleteObject(bitmap);
}

TEST(DisplayBitmap, SizesThatCannotBeMadeLeaveNoBitmap)
{
    const std::int32_t sizes[][2] = {
        {0, 2}, {2, 0}, {0, 0}, {-1, 2}, {2, -1}, {-3, -3}, {INT_MIN, 1}, {INT_MAX, INT_MAX}, {65536, 65536}};
    for (const auto& size : sizes) {
        HandMadeDocument doc;
        doc->CreateDisplayBitmap(size[0], size[1], 3780, 3780, 24);
        EXPECT_EQ(doc->m_hBitmap.get(), nullptr) << size[0] << " x " << size[1];

        // An earlier bitmap is replaced by null, and released.
        doc->CreateDisplayBitmap(2, 2, 3780, 3780, 24);
        ASSERT_NE(doc->m_hBitmap, nullptr);
        doc->CreateDisplayBitmap(size[0], size[1], 3780, 3780, 24);
        EXPECT_EQ(doc->m_hBitmap.get(), nullptr) << size[0] << " x " << size[1];
    }
}

// The old bitmap is released whether or not the painter has taken it: the
// painter only borrows it. The leak checker of the sanitizer build sees a
// bitmap that is not released; a double release shows there too.
TEST(DisplayBitmap, ASecondBitmapReplacesAndReleasesTheFirst)
{
    for (const bool bTaken : {false, true}) {
        HandMadeDocument doc;
        doc->CreateDisplayBitmap(3, 2, 3780, 3780, 24);
        ASSERT_NE(doc->m_hBitmap, nullptr);
        if (bTaken) {
            EXPECT_EQ(doc->TakeBitmap(), doc->m_hBitmap.get());
        }
        doc->CreateDisplayBitmap(1, 4, 11811, 11811, 24);
        ASSERT_NE(doc->m_hBitmap, nullptr);
        EXPECT_EQ(doc->m_hBitmap->nWidth, 1);
        EXPECT_EQ(doc->m_hBitmap->nHeight, 4);
        EXPECT_EQ(doc->m_hBitmap->nXPelsPerMeter, 11811);
        EXPECT_EQ(BitmapPixels(doc->m_hBitmap), std::vector<COLORREF>(4, kWhite));
    }
}

} // namespace
