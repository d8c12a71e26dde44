// Scaling down for thumbnails: the size chosen, and exact box averages of
// whole pictures (tests/pixels/BoxFilterTest.cpp holds them against the
// slow reference over its table of cases).
#include "pixels/ScaleDown.h"

#include "pixels/BoxScaler.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct SizeCase {
    const char* szName;
    std::int32_t nWidth, nHeight, nLongest;
    std::int32_t nExpectedWidth, nExpectedHeight;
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
    std::int32_t width = 0;
    std::int32_t height = 0;
    pixels::ScaledSize(c.nWidth, c.nHeight, c.nLongest, width, height);
    EXPECT_EQ(width, c.nExpectedWidth);
    EXPECT_EQ(height, c.nExpectedHeight);
}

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

// A picture whose rows are given as blue-green-red bytes, top row first.
std::unique_ptr<pixels::Picture> PictureOfRows(std::int32_t width, const std::vector<Bytes>& rows)
{
    auto picture = pixels::MakeRgbPicture(width, static_cast<std::int32_t>(rows.size()), pixels::PictureStart::kBlack);
    picture->nXPelsPerMeter = 1234;
    picture->nYPelsPerMeter = 5678;
    for (std::size_t y = 0; y < rows.size(); ++y)
        std::copy(rows[y].begin(), rows[y].end(), picture->Row(static_cast<std::int32_t>(y)));
    return picture;
}

Bytes RowOf(const pixels::Picture& picture, std::int32_t y)
{
    return Bytes(picture.Row(y), picture.Row(y) + picture.nWidth * 3);
}

TEST(ScaleDown, AveragesWholeBlocks)
{
    const auto source = PictureOfRows(
        4, {{0, 0, 0, 10, 20, 30, 100, 100, 100, 0, 0, 0}, {40, 60, 80, 50, 100, 150, 0, 0, 0, 255, 255, 255}});
    const auto scaled = pixels::ScaleDown(*source, 2, 1);
    ASSERT_NE(scaled, nullptr);
    // (0 + 10 + 40 + 50) / 4 = 25, (0 + 20 + 60 + 100) / 4 = 45, ...; 355 / 4 rounds to 89.
    EXPECT_EQ(RowOf(*scaled, 0), (Bytes{25, 45, 65, 89, 89, 89}));
    EXPECT_EQ(scaled->nXPelsPerMeter, 1234) << "the resolution is kept";
    EXPECT_EQ(scaled->nYPelsPerMeter, 5678);
}

TEST(ScaleDown, WeighsPartlyCoveredPixelsByTheirShare)
{
    // Three pixels into two: each output pixel takes one whole pixel and
    // half of the middle one, so (0 * 2 + 90) / 3 = 30 and (90 + 180 * 2) / 3 = 150.
    const auto source = PictureOfRows(3, {{0, 0, 0, 90, 90, 90, 180, 180, 180}});
    const auto scaled = pixels::ScaleDown(*source, 2, 1);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(RowOf(*scaled, 0), (Bytes{30, 30, 30, 150, 150, 150}));
}

TEST(ScaleDown, TheSameSizeIsACopy)
{
    std::vector<Bytes> rows;
    for (int y = 0; y < 3; ++y) {
        rows.emplace_back();
        for (int i = 0; i < 15; ++i)
            rows.back().push_back(static_cast<std::uint8_t>(10 + i * 17 + y * 31));
    }
    const auto source = PictureOfRows(5, rows);
    const auto scaled = pixels::ScaleDown(*source, 5, 3);
    ASSERT_NE(scaled, nullptr);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(RowOf(*scaled, y), rows[static_cast<std::size_t>(y)]);
}

TEST(ScaleDown, KeepsTheMeanColourOfAnyPicture)
{
    // Odd sizes and noise: every output pixel mixes partial rows and columns.
    const std::int32_t width = 101;
    const std::int32_t height = 37;
    auto source = pixels::MakeRgbPicture(width, height, pixels::PictureStart::kBlack);
    std::uint32_t noise = 1;
    double sourceSum[3] = {};
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width * 3; ++x) {
            noise = noise * 1664525u + 1013904223u;
            source->Row(y)[x] = static_cast<std::uint8_t>(noise >> 24);
            sourceSum[x % 3] += source->Row(y)[x];
        }
    const auto scaled = pixels::ScaleDown(*source, 10, 4);
    ASSERT_NE(scaled, nullptr);
    double scaledSum[3] = {};
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 30; ++x)
            scaledSum[x % 3] += scaled->Row(y)[x];
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(scaledSum[c] / 40, sourceSum[c] / (width * height), 0.5) << "channel " << c;
}

TEST(ScaleDown, RefusesToEnlarge)
{
    const auto source = pixels::MakeRgbPicture(4, 4, pixels::PictureStart::kBlack);
    EXPECT_EQ(pixels::ScaleDown(*source, 5, 4), nullptr);
    EXPECT_EQ(pixels::ScaleDown(*source, 4, 0), nullptr);
    const auto larger = pixels::MakeRgbPicture(4, 5, pixels::PictureStart::kBlack);
    EXPECT_FALSE(pixels::ScaleDown(*source, *larger));
}

// A streaming scaler onto a target larger than its source writes nothing.
TEST(BoxScaler, LeavesATargetLargerThanItsSourceAlone)
{
    auto target = pixels::MakeRgbPicture(5, 4, pixels::PictureStart::kWhite);
    pixels::CBoxScaler scaler(4, 4, *target);
    const Bytes row(12, 0);
    for (int y = 0; y < 4; ++y)
        scaler.AddRow(row.data());
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(RowOf(*target, y), Bytes(15, 255));
}

// Sides longer than the stretch averages by default (2^20) are averaged
// too, with sums and middle rows' sums past 32 bits down a column.
TEST(ScaleDown, AveragesSidesOfAnyLength)
{
    // Past 2^24 + 65794 rows the middle rows' bytes need more than 32 bits.
    constexpr std::int32_t kTall = (1 << 24) + 70000;
    auto source = pixels::MakeRgbPicture(1, kTall, pixels::PictureStart::kWhite);
    // One row in every 16 black.
    for (std::int32_t y = 0; y < kTall; y += 16)
        std::fill(source->Row(y), source->Row(y) + 3, std::uint8_t{0});
    const auto scaled = pixels::ScaleDown(*source, 1, 1);
    ASSERT_NE(scaled, nullptr);
    // 255 x (1 - black rows / rows), rounded.
    const std::int64_t black = (kTall + 15) / 16;
    const auto wanted = static_cast<std::uint8_t>((2 * 255 * (kTall - black) + kTall) / (2 * std::int64_t{kTall}));
    EXPECT_EQ(RowOf(*scaled, 0), (Bytes{wanted, wanted, wanted}));
}

} // namespace
