// Whole files through CPsdDocument::Load: raw and run-length twins, files cut
// short at every byte, and loads one after another into one document.
#include "platform/core/gdi.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/TempFile.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// The file object lives until Load has returned, and the result is handed on as the plain
// LoadResult code.
int LoadBytes(CPsdDocument& document, const Bytes& bytes)
{
    TempFile file(bytes);
    return document.Load(file.WidePath());
}

// Planar sample bytes of a picture, a different value at every byte.
Bytes Planes(int channels, int pixels, int bytesPerSample)
{
    Bytes planes(static_cast<std::size_t>(channels) * pixels * bytesPerSample);
    // The values run 11, 48, 85 and so on. As 37 is odd, 256 bytes in a row all differ before the
    // pattern repeats, so a sample taken from a nearby wrong place shows.
    for (std::size_t i = 0; i < planes.size(); ++i)
        planes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return planes;
}

// Three blocks of 256 bytes: the reds of all entries, then the greens, then the blues. Since 256 *
// 7 wraps to 0 in a byte, entry n holds n * 7 modulo 256 in all three blocks, which makes 256
// different greys.
Bytes Palette()
{
    Bytes palette(768);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(i * 7);
    return palette;
}

// Describes a file to build. It is not pixels::Picture, the decoded bitmap, which this file writes
// with its namespace.
struct Picture {
    const char* name;
    int channels;
    int width;
    int height;
    int depth;
    int mode;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Picture.
// Failures then print the name instead of the raw bytes of the struct.
void PrintTo(const Picture& picture, std::ostream* os)
{
    *os << picture.name;
}

// Builds either twin from the same planes, so the two files differ only in how the image data is
// packed.
PsdFile FileOf(const Picture& picture, bool runLength)
{
    // 8 bits give 1 byte and 16 bits give 2, so a 16-bit row 7 pixels wide is packed as 14 bytes.
    const int bytesPerSample = picture.depth / 8;
    const Bytes planes = Planes(picture.channels, picture.width * picture.height, bytesPerSample);
    PsdFile file;
    file.header = HeaderBytes(picture.channels, picture.height, picture.width, picture.depth, picture.mode);
    if (picture.mode == 2)
        file.colorModeData = Palette();
    file.resources = ResolutionResource(72, 72);
    file.imageData = runLength ? RleImageData(planes, picture.channels, picture.height,
                                              static_cast<std::size_t>(picture.width) * bytesPerSample)
                               : RawImageData(planes);
    return file;
}

class RawAndRunLengthTwins : public testing::TestWithParam<Picture> {};

TEST_P(RawAndRunLengthTwins, ShowTheSamePicture)
{
    const Picture& picture = GetParam();
    CPsdDocument raw;
    CPsdDocument packed;
    ASSERT_EQ(LoadBytes(raw, FileOf(picture, false).Build()), LoadResult::kOk);
    ASSERT_EQ(LoadBytes(packed, FileOf(picture, true).Build()), LoadResult::kOk);
    const auto pixels = BitmapPixels(raw.m_hBitmap);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(picture.width * picture.height));
    EXPECT_EQ(pixels, BitmapPixels(packed.m_hBitmap));
    // 72 pixels per inch are 72 / 0.0254 = 2834.6 per metre; the fraction is cut off, not rounded.
    EXPECT_EQ(raw.m_hBitmap->nXPelsPerMeter, 2834);
    // Not left white: the picture's samples reached the bitmap.
    EXPECT_NE(std::set<COLORREF>(pixels.begin(), pixels.end()).size(), 1u);
}

// The names become part of the test names, so they must be unique and hold no spaces or dashes.
// Width1 packs rows of a single byte. LongRows has 300 bytes a row, more than the 128 one PackBits
// run can cover, so each row needs at least three runs.
INSTANTIATE_TEST_SUITE_P(EveryMode, RawAndRunLengthTwins,
                         testing::Values(Picture{"Gray8", 1, 5, 3, 8, 1}, Picture{"GrayAlpha8", 2, 5, 3, 8, 1},
                                         Picture{"Gray16", 1, 5, 3, 16, 1}, Picture{"Duotone8", 1, 4, 4, 8, 8},
                                         Picture{"Indexed8", 1, 6, 2, 8, 2}, Picture{"IndexedExtra8", 2, 6, 2, 8, 2},
                                         Picture{"Rgb8", 3, 7, 3, 8, 3}, Picture{"RgbAlpha8", 4, 7, 3, 8, 3},
                                         Picture{"Rgb16", 3, 7, 3, 16, 3}, Picture{"RgbAlpha16", 4, 3, 7, 16, 3},
                                         Picture{"Cmyk8", 4, 5, 5, 8, 4}, Picture{"CmykSpot8", 6, 5, 5, 8, 4},
                                         Picture{"Cmyk16", 4, 5, 5, 16, 4}, Picture{"Multichannel8", 3, 4, 6, 8, 7},
                                         Picture{"Multichannel16", 4, 4, 6, 16, 7}, Picture{"Lab8", 3, 6, 6, 8, 9},
                                         Picture{"LabAlpha8", 4, 6, 6, 8, 9}, Picture{"Lab16", 3, 6, 6, 16, 9},
                                         Picture{"Width1", 3, 1, 9, 8, 3}, Picture{"LongRows", 3, 300, 2, 8, 3}),
                         [](const testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

// Checks absolute colours, which the twins cannot: both could be wrong in the same way. With 6
// pixels a channel, pixel 0 takes bytes 0, 6 and 12 of the planes, which are 11, 233 and 199. The
// fourth channel must not affect the colour.
TEST(WholeFile, RgbSamplesLandOnTheirPixels)
{
    const Picture picture{"Rgb", 4, 3, 2, 8, 3};
    const Bytes planes = Planes(4, 6, 1);
    CPsdDocument document;
    ASSERT_EQ(LoadBytes(document, FileOf(picture, true).Build()), LoadResult::kOk);
    const auto pixels = BitmapPixels(document.m_hBitmap);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(pixels[i], RGB(planes[i], planes[6 + i], planes[12 + i])) << i;
}

TEST(WholeFile, EveryCutOfAValidFileGivesADefinedFailure)
{
    // Any of these codes will do for any cut; the test does not tie a code to the place of the
    // cut.
    const std::set<int> cutCodes = {LoadResult::kBadHeader, LoadResult::kBadImageResources,
                                    LoadResult::kTruncatedImageData};
    for (const bool runLength : {false, true}) {
        const Bytes whole = FileOf({"Rgb", 3, 4, 3, 8, 3}, runLength).Build();
        for (std::size_t length = 0; length < whole.size(); ++length) {
            // A fresh document for each cut, so nothing from an earlier load can influence the
            // result.
            CPsdDocument document;
            const int code =
                LoadBytes(document, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            EXPECT_TRUE(cutCodes.count(code))
                << (runLength ? "run-length" : "raw") << " cut at " << length << ": " << code;
        }
        // The uncut file must load, which shows that the failures above come from the cutting
        // alone.
        CPsdDocument document;
        EXPECT_EQ(LoadBytes(document, whole), LoadResult::kOk);
    }
}

TEST(WholeFile, AFailedLoadKeepsTheEarlierPictureAndALaterOneReplacesIt)
{
    CPsdDocument document;
    ASSERT_EQ(LoadBytes(document, FileOf({"Rgb", 3, 4, 3, 8, 3}, true).Build()), LoadResult::kOk);
    // Not owned, and kept to compare addresses: after the failed load the document must hold the
    // very same bitmap, not an equal copy.
    const pixels::Picture* first = document.m_hBitmap.get();
    const auto firstPixels = BitmapPixels(first);

    // Four samples with the last one dropped. The size and mode differ from the first picture, so
    // a partial replacement would show in the pixels.
    Bytes cut = FileOf({"Gray", 1, 2, 2, 8, 1}, false).Build();
    cut.pop_back();
    EXPECT_EQ(LoadBytes(document, cut), LoadResult::kTruncatedImageData);
    EXPECT_EQ(document.m_hBitmap.get(), first);
    EXPECT_EQ(BitmapPixels(document.m_hBitmap), firstPixels);

    // Empties the document first, so the picture checked below can only come from the next load.
    // The pointer in first is not used after this.
    document.TakeBitmap();
    ASSERT_EQ(LoadBytes(document, FileOf({"Gray", 1, 2, 2, 8, 1}, false).Build()), LoadResult::kOk);
    ASSERT_NE(document.m_hBitmap, nullptr);
    // The first picture was 4 pixels wide, so a width of 2 identifies the new one.
    EXPECT_EQ(document.m_hBitmap->nWidth, 2);
}

TEST(WholeFile, AnIndexedFileWithoutAColourCountIsDrawnFromItsPalette)
{
    CPsdDocument document;
    const Picture picture{"Indexed", 1, 2, 1, 8, 2};
    ASSERT_EQ(LoadBytes(document, FileOf(picture, false).Build()), LoadResult::kOk);
    // FileOf writes only a resolution resource, so no colour count is read and the field stays at
    // -1.
    EXPECT_EQ(document.m_nColorCount, -1);
    const Bytes planes = Planes(1, 2, 1);
    const Bytes palette = Palette();
    // The first sample is 11, and entry 11 of the palette is 77 in each of its three blocks, so
    // the pixel must be RGB(77, 77, 77).
    EXPECT_EQ(BitmapPixels(document.m_hBitmap).front(),
              RGB(palette[planes[0]], palette[256 + planes[0]], palette[512 + planes[0]]));
}

} // namespace
