// Plain pictures: the rows' order and padding, how each start leaves the
// pixels, refused sizes, and a store taken over only when nothing else
// shares it.
#include "pixels/Picture.h"

#include <gtest/gtest.h>

namespace {

TEST(Picture, RowsRunBottomUpWithPaddedStrides)
{
    const auto picture = pixels::MakeRgbPicture(5, 3, pixels::PictureStart::kBlack);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->nStride, 16u);
    EXPECT_EQ(picture->Row(2), picture->pBits.get());
    EXPECT_EQ(picture->Row(0), picture->pBits.get() + 32);
    EXPECT_EQ(pixels::RgbPictureBytes(5, 3), 48u);
    pixels::Picture topDown = *picture;
    topDown.bTopDown = true;
    EXPECT_EQ(topDown.Row(0), picture->pBits.get());
}

TEST(Picture, EachStartLeavesThePixelsAsItSays)
{
    const auto white = pixels::MakeRgbPicture(3, 2, pixels::PictureStart::kWhite);
    ASSERT_NE(white, nullptr);
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(white->pBits[i], i % 12 < 9 ? 255 : 0) << i;
    // The padding is cleared whatever the start.
    const auto cover = pixels::MakeRgbPicture(3, 2, pixels::PictureStart::kToOverwrite);
    ASSERT_NE(cover, nullptr);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::size_t i = 9; i < 12; ++i)
            EXPECT_EQ(cover->Row(y)[i], 0) << y << " " << i;
}

TEST(Picture, RefusesSizesNoBitmapCanDescribe)
{
    struct Case {
        const char* what;
        std::int32_t nWidth, nHeight;
    } cases[] = {
        {"no width", 0, 5},
        {"no height", 5, 0},
        {"negative", -1, 5},
        {"over 2 GiB", 65536, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pixels::MakeRgbPicture(c.nWidth, c.nHeight, pixels::PictureStart::kToOverwrite), nullptr);
    }
}

TEST(Picture, TakesOverAStoreOfTheSameSizeOnlyWhenNothingSharesIt)
{
    auto first = pixels::MakeRgbPicture(4, 4, pixels::PictureStart::kBlack);
    ASSERT_NE(first, nullptr);
    const std::uint8_t* store = first->pBits.get();
    auto second = pixels::MakeRgbPicture(4, 4, pixels::PictureStart::kToOverwrite, std::move(first));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pBits.get(), store);

    // A painter's bitmap sharing the store keeps it: the new picture gets
    // its own, and the shared pixels stay as they were.
    const pixels::Picture shown = *second;
    auto third = pixels::MakeRgbPicture(4, 4, pixels::PictureStart::kWhite, std::move(second));
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third->pBits.get(), store);
    EXPECT_EQ(shown.pBits.get(), store);
    EXPECT_EQ(shown.pBits[0], 0);
}

} // namespace
