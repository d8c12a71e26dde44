#include "tests/render/RenderFixture.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

constexpr COLORREF Gray(int g)
{
    return RGB(g, g, g);
}

struct ConversionCase {
    const char* name;
    std::int16_t nMode;
    std::int16_t nChannels;
    std::int16_t nDepth;
    std::int32_t nWidth;
    std::int32_t nHeight;
    Samples samples;                // pixel-interleaved, exactly the loop bound long
    std::vector<COLORREF> expected; // every pixel, rows from the top
};

std::ostream& operator<<(std::ostream& out, const ConversionCase& c)
{
    return out << c.name;
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, DrawsEveryPixelByItsColourMode)
{
    const ConversionCase& c = GetParam();
    HandMadeDocument doc(c.nMode, c.nChannels, c.nDepth, c.nWidth, c.nHeight);
    doc.MakeBitmap();
    ASSERT_NE(doc->m_hBitmap, nullptr);
    doc.Convert(c.samples);
    EXPECT_EQ(BitmapPixels(doc->m_hBitmap), c.expected);
}

const COLORREF W = kWhite;

// A row of n grays, each pixel its own: long enough for the vector code's
// body and its tail.
Samples GrayRamp(int n)
{
    Samples samples;
    for (int i = 0; i < n; ++i)
        samples.push_back(static_cast<BYTE>(i * 7));
    return samples;
}

std::vector<COLORREF> GrayColors(const Samples& samples)
{
    std::vector<COLORREF> colors;
    for (const BYTE g : samples)
        colors.push_back(Gray(g));
    return colors;
}

// Lab colours below are the formulas' results limited to 0..255, worked out
// for the L, a, b that the scales and the truncation give.
INSTANTIATE_TEST_SUITE_P(
    Branches, Conversion,
    testing::Values(
        ConversionCase{"gray8", 1, 1, 8, 2, 1, {128, 0}, {Gray(128), Gray(0)}},
        ConversionCase{"gray8RowOf37", 1, 1, 8, 37, 1, GrayRamp(37), GrayColors(GrayRamp(37))},
        ConversionCase{"gray16ShowsTheHighByte", 1, 1, 16, 2, 1, {171, 205, 0, 255}, {Gray(171), Gray(0)}},
        ConversionCase{"grayAlphaSkippedByTheStep",
                       1,
                       2,
                       8,
                       2,
                       2,
                       {10, 255, 20, 0, 30, 255, 40, 0},
                       {Gray(10), Gray(20), Gray(30), Gray(40)}},
        ConversionCase{
            "gray16Alpha", 1, 2, 16, 1, 2, {0x12, 0x34, 0xFF, 0xFF, 0x56, 0x78, 0, 0}, {Gray(0x12), Gray(0x56)}},
        ConversionCase{"duotoneShownAsGray", 8, 1, 8, 2, 1, {77, 200}, {Gray(77), Gray(200)}},
        ConversionCase{"widthOneStartsARowAtEveryPixel", 1, 1, 8, 1, 3, {1, 2, 3}, {Gray(1), Gray(2), Gray(3)}},

        ConversionCase{"rgb8", 3, 3, 8, 2, 1, {1, 2, 3, 4, 5, 6}, {RGB(1, 2, 3), RGB(4, 5, 6)}},
        ConversionCase{
            "rgbAlphaSkippedByTheStep", 3, 4, 8, 2, 1, {1, 2, 3, 99, 4, 5, 6, 99}, {RGB(1, 2, 3), RGB(4, 5, 6)}},
        ConversionCase{"rgb16HighBytesThreeAPixel",
                       3,
                       3,
                       16,
                       2,
                       2,
                       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                       {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)}},
        ConversionCase{"rgb16Alpha", 3, 4, 16, 2, 1, {1, 2, 3, 9, 4, 5, 6, 9}, {RGB(1, 2, 3), RGB(4, 5, 6)}},

        // The divisor is 2^depth: 8-bit "no ink" leaves 1/256 of every ink.
        ConversionCase{"cmyk8NoInkIs253", 4, 4, 8, 1, 1, {255, 255, 255, 255}, {Gray(253)}},
        ConversionCase{"cmyk8FullInkIsBlack", 4, 4, 8, 1, 1, {0, 0, 0, 0}, {Gray(0)}},
        ConversionCase{"cmyk16NoInkIsWhite", 4, 4, 16, 1, 1, Samples(8, 0xFF), {Gray(255)}},
        ConversionCase{"cmykCyanAndAlpha",
                       4,
                       5,
                       8,
                       2,
                       1,
                       {0, 255, 255, 255, 7, 255, 255, 255, 255, 7},
                       {RGB(0, 253, 253), Gray(253)}},

        ConversionCase{"multichannelThreeInksNoBlack", 7, 3, 8, 1, 1, {255, 255, 255}, {Gray(254)}},
        ConversionCase{"multichannelBlackFromChannel3",
                       7,
                       4,
                       8,
                       2,
                       1,
                       {255, 255, 255, 128, 255, 255, 255, 0},
                       {Gray(127), Gray(0)}},
        ConversionCase{"multichannelFifthChannelSkipped",
                       7,
                       5,
                       8,
                       2,
                       1,
                       {255, 255, 255, 255, 0, 255, 255, 255, 128, 0},
                       {Gray(253), Gray(127)}},
        ConversionCase{"multichannelTwoChannelsStayWhite", 7, 2, 8, 2, 1, {0, 0, 0, 0}, {W, W}},

        // (255, 128, 128) is L 99 (not 100), a 0, b 0; (0, 0, 255) is 0, -128, 127.
        ConversionCase{"lab8", 9, 3, 8, 2, 1, {255, 128, 128, 0, 0, 255}, {Gray(253), RGB(0, 45, 0)}},
        // (65535, 32768, 32767) is 99, 0, 0: 32767/256 - 128 truncates to 0.
        // (22938, 255, 32768) is 35, -127, 0: a chroma of 255 is -127, not -128.
        ConversionCase{"lab16Truncation",
                       9,
                       3,
                       16,
                       2,
                       1,
                       {0xFF, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0x59, 0x9A, 0x00, 0xFF, 0x80, 0x00},
                       {Gray(253), RGB(0, 110, 80)}},
        // (128, 200, 60) is 50, 72, -68.
        ConversionCase{"labAlphaKeepsPixelsAligned",
                       9,
                       4,
                       8,
                       2,
                       1,
                       {255, 128, 128, 0, 128, 200, 60, 0},
                       {Gray(253), RGB(175, 60, 237)}},

        ConversionCase{"bitmapModeStaysWhite", 0, 1, 8, 2, 1, {0, 0}, {W, W}},
        ConversionCase{"unknownModeStaysWhite", 5, 1, 8, 2, 1, {0, 0}, {W, W}},
        ConversionCase{"negativeModeStaysWhite", -1, 1, 8, 2, 1, {0, 0}, {W, W}},
        ConversionCase{"oneBitStaysWhite", 1, 1, 1, 2, 1, {}, {W, W}},
        ConversionCase{"depthBelowEightStaysWhite", 3, 3, 7, 2, 1, {}, {W, W}}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

struct IndexedCase {
    const char* name;
    std::int32_t nPaletteLength;
    bool bPaletteBytes; // false: nLength says so, but there are no bytes
    std::int16_t nColorCount;
    bool bDrawn;
};

// The palette gate: a 768-byte palette and a colour count above 0, or none
// read at all (-1: the file had no colour-count resource).
TEST(IndexedConversion, DrawsFromThePaletteOnlyThroughTheGate)
{
    const IndexedCase cases[] = {
        {"no colour-count resource", 768, true, -1, true},
        {"sixteen colours, index beyond them", 768, true, 16, true},
        {"one colour", 768, true, 1, true},
        {"count read as zero", 768, true, 0, false},
        {"count read as negative", 768, true, -2, false},
        {"count read as most negative", 768, true, INT16_MIN, false},
        {"palette one byte short", 767, true, 16, false},
        {"palette one byte long", 769, true, 16, false},
        {"no palette bytes", 768, false, 16, false},
        {"no colour mode data", -1, false, -1, false},
    };
    for (const IndexedCase& c : cases) {
        HandMadeDocument doc(2, 1, 8, 3, 1);
        doc.SetPalette(c.bPaletteBytes ? c.nPaletteLength : 0);
        doc->m_colorModeData.nLength = c.nPaletteLength;
        doc->m_nColorCount = c.nColorCount;
        doc.MakeBitmap();
        doc.Convert({200, 0, 255});
        const std::vector<COLORREF> expected =
            c.bDrawn ? std::vector<COLORREF>{HandMadeDocument::PaletteColor(200), HandMadeDocument::PaletteColor(0),
                                             HandMadeDocument::PaletteColor(255)}
                     : std::vector<COLORREF>(3, kWhite);
        EXPECT_EQ(BitmapPixels(doc->m_hBitmap), expected) << c.name;
    }
}

TEST(IndexedConversion, ShowsTheIndexChannelOfAPictureWithExtraChannels)
{
    HandMadeDocument doc(2, 2, 8, 2, 1);
    doc.SetPalette(768);
    doc.MakeBitmap();
    doc.Convert({200, 9, 5, 9});
    EXPECT_EQ(BitmapPixels(doc->m_hBitmap),
              (std::vector<COLORREF>{HandMadeDocument::PaletteColor(200), HandMadeDocument::PaletteColor(5)}));
}

// Rows of every length the vector forms split differently (pieces of 64
// and of 8 indexes, and what is left), every index, one index a pixel or
// with an alpha channel behind it, interleaved or from planes: each pixel
// shows its own palette entry.
TEST(IndexedConversion, EveryIndexLandsOnItsPixelInRowsOfAnyLength)
{
    constexpr std::int32_t kRows = 2;
    for (const std::int32_t width : {1, 9, 10, 63, 64, 65, 137, 300}) {
        for (const std::int16_t channels : {1, 2}) {
            for (const bool fromPlanes : {false, true}) {
                SCOPED_TRACE(std::to_string(width) + " wide, " + std::to_string(channels) + " channels" +
                             (fromPlanes ? ", from planes" : ""));
                HandMadeDocument doc(2, channels, 8, width, kRows);
                doc.SetPalette(768);
                doc.MakeBitmap();
                std::vector<Samples> planes(static_cast<std::size_t>(channels));
                Samples interleaved;
                std::vector<COLORREF> expected;
                for (std::int32_t i = 0; i < width * kRows; ++i) {
                    const auto index = static_cast<BYTE>((i * 37 + 5) % 256);
                    planes[0].push_back(index);
                    interleaved.push_back(index);
                    if (channels == 2) {
                        planes[1].push_back(static_cast<BYTE>(255 - index));
                        interleaved.push_back(static_cast<BYTE>(255 - index));
                    }
                    expected.push_back(HandMadeDocument::PaletteColor(index));
                }
                if (fromPlanes) {
                    const BYTE* starts[] = {planes[0].data(), channels == 2 ? planes[1].data() : nullptr};
                    doc.ConvertPlanes(starts, 0, kRows);
                } else {
                    doc.Convert(interleaved);
                }
                EXPECT_EQ(BitmapPixels(doc->m_hBitmap), expected);
            }
        }
    }
}

TEST(ConversionFrame, NothingIsDrawnWithoutSamplesOrBitmap)
{
    HandMadeDocument doc(1, 1, 8, 2, 1);
    doc.MakeBitmap();
    doc->ConvertPixels(nullptr);
    EXPECT_EQ(BitmapPixels(doc->m_hBitmap), std::vector<COLORREF>(2, kWhite));

    HandMadeDocument empty(1, 1, 8, 2, 1);
    empty.Convert({0, 0});
    EXPECT_EQ(empty->m_hBitmap.get(), nullptr);
}

// The conversion draws into whatever bitmap the document holds: writes
// beyond a smaller bitmap are clipped, a larger one keeps its white.
TEST(ConversionFrame, ABitmapOfAnotherSizeClipsTheWrites)
{
    HandMadeDocument smaller(1, 1, 8, 2, 2);
    smaller->CreateDisplayBitmap(1, 1, 3780, 3780, 24);
    smaller.Convert({1, 2, 3, 4});
    EXPECT_EQ(BitmapPixels(smaller->m_hBitmap), std::vector<COLORREF>{Gray(1)});

    HandMadeDocument larger(1, 1, 8, 1, 1);
    larger->CreateDisplayBitmap(2, 2, 3780, 3780, 24);
    larger.Convert({9});
    EXPECT_EQ(BitmapPixels(larger->m_hBitmap), (std::vector<COLORREF>{Gray(9), W, W, W}));
}

// Rows converted from their planes land at their own rows, and are clipped
// like any other writes by a bitmap of another size.
TEST(ConversionFrame, RgbPlaneRowsLandAtTheirRowsAndAreClipped)
{
    const BYTE red[] = {1, 2, 3, 4};
    const BYTE green[] = {5, 6, 7, 8};
    const BYTE blue[] = {9, 10, 11, 12};
    const BYTE* planes[] = {red, green, blue};
    HandMadeDocument doc(3, 3, 8, 2, 3);
    doc.MakeBitmap();
    doc.ConvertPlanes(planes, 1, 2);
    EXPECT_EQ(BitmapPixels(doc->m_hBitmap),
              (std::vector<COLORREF>{W, W, RGB(1, 5, 9), RGB(2, 6, 10), RGB(3, 7, 11), RGB(4, 8, 12)}));

    HandMadeDocument smaller(3, 3, 8, 2, 2);
    smaller->CreateDisplayBitmap(1, 1, 3780, 3780, 24);
    smaller.ConvertPlanes(planes, 0, 2);
    EXPECT_EQ(BitmapPixels(smaller->m_hBitmap), std::vector<COLORREF>{RGB(1, 5, 9)});
}

// The same for CMYK from its four planes: 255 of every ink with black 255
// is 253 (the formula's white), cyan 0 takes the red away.
TEST(ConversionFrame, CmykPlaneRowsLandAtTheirRowsAndAreClipped)
{
    const BYTE cyan[] = {255, 0, 255, 255};
    const BYTE magenta[] = {255, 255, 255, 255};
    const BYTE yellow[] = {255, 255, 255, 255};
    const BYTE black[] = {255, 255, 255, 0};
    const BYTE* planes[] = {cyan, magenta, yellow, black};
    HandMadeDocument doc(4, 4, 8, 2, 3);
    doc.MakeBitmap();
    doc.ConvertPlanes(planes, 1, 2);
    EXPECT_EQ(BitmapPixels(doc->m_hBitmap),
              (std::vector<COLORREF>{W, W, Gray(253), RGB(0, 253, 253), Gray(253), Gray(0)}));

    HandMadeDocument smaller(4, 4, 8, 2, 2);
    smaller->CreateDisplayBitmap(1, 1, 3780, 3780, 24);
    smaller.ConvertPlanes(planes, 0, 2);
    EXPECT_EQ(BitmapPixels(smaller->m_hBitmap), std::vector<COLORREF>{Gray(253)});
}

// A mode that reads more channels than the header gives: a pixel is drawn
// only when every byte it reads lies inside the block, so the last ones
// stay white. The block is exactly the loop bound long.
TEST(DamagedHeaders, PixelsThatWouldReadPastTheBlockStayWhite)
{
    HandMadeDocument rgb(3, 2, 8, 2, 2);
    rgb.MakeBitmap();
    rgb.Convert({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(BitmapPixels(rgb->m_hBitmap), (std::vector<COLORREF>{RGB(1, 2, 3), RGB(3, 4, 5), RGB(5, 6, 7), W}));

    HandMadeDocument lab(9, 1, 8, 3, 1);
    lab.MakeBitmap();
    lab.Convert({255, 128, 128});
    EXPECT_EQ(BitmapPixels(lab->m_hBitmap), (std::vector<COLORREF>{Gray(253), W, W}));
}

struct DamagedCase {
    const char* name;
    std::int16_t nMode;
    std::int16_t nChannels;
    std::int16_t nDepth;
    std::int32_t nWidth;
    std::int32_t nHeight;
    std::size_t nBlockSize; // the loop bound, or 1 where nothing may be read
    bool bStaysWhite;
};

// Whatever the header says, every loop ends and no read leaves the block
// (the sanitizer build proves the second). The 2 x 2 bitmap is made first,
// as a bitmap of an earlier picture would be.
TEST(DamagedHeaders, EveryLoopEndsAndNoReadLeavesTheBlock)
{
    const DamagedCase cases[] = {
        {"cmyk three channels", 4, 3, 8, 2, 1, 6, false},
        {"cmyk three channels 16 bits", 4, 3, 16, 2, 1, 12, false},
        {"lab two channels 16 bits", 9, 2, 16, 2, 1, 8, false},
        {"rgb one channel 16 bits", 3, 1, 16, 3, 1, 3, false},
        {"multichannel three channels 16 bits", 7, 3, 16, 1, 1, 6, false},
        {"gray zero channels", 1, 0, 8, 2, 2, 1, true},
        {"negative width and height", 1, 1, 8, -2, -2, 4, false},
        {"negative channels, step below zero", 1, -1, 8, -2, 2, 4, true},
        {"negative channels and depth", 4, -4, -8, 2, 2, 16, true},
        {"negative depth", 9, 3, -16, -1, 1, 6, true},
        {"wider than 32 bits", 1, 1, 8, 100000, 100000, 1, true},
        {"wraps to zero in 32 bits", 3, 1, 8, 65536, 65536, 1, true},
        {"most negative width", 1, 1, 8, INT_MIN, -1, 1, true},
        {"every field at its most negative", 4, INT16_MIN, INT16_MIN, INT_MIN, INT_MIN, 1, true},
        {"gray 32 bits", 1, 1, 32, 2, 1, 8, false},
        {"cmyk 32 bits of ones", 4, 4, 32, 1, 1, 16, false},
        {"lab 32 bits of ones", 9, 3, 32, 1, 1, 12, false},
        {"depth beyond any power", 4, 4, 32767, 1, 1, 4 * 4095, false},
        {"lab depth beyond any power", 9, 3, 32767, 1, 1, 3 * 4095, false},
        {"indexed 16 bits", 2, 1, 16, 2, 1, 4, false},
    };
    for (const DamagedCase& c : cases) {
        HandMadeDocument doc(c.nMode, c.nChannels, c.nDepth, c.nWidth, c.nHeight);
        doc.SetPalette(768);
        doc->CreateDisplayBitmap(2, 2, 3780, 3780, 24);
        doc.Convert(Samples(c.nBlockSize, 0xFF));
        if (c.bStaysWhite) {
            EXPECT_EQ(BitmapPixels(doc->m_hBitmap), std::vector<COLORREF>(4, kWhite)) << c.name;
        } else {
            EXPECT_NE(PixelOf(doc->m_hBitmap, 0, 0), CLR_INVALID) << c.name;
        }
    }
}

} // namespace
