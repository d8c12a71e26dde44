// The image data stage on its own: the document's header is set by hand and
// the stream holds only the image data section.
#include "platform/core/gdi.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

namespace {

// Only the header is overwritten; palette, resolution and bitmap stay as the document had them. So
// a test can set those fields first, or call this twice on one document to see how a second
// picture treats the first one's bitmap.
int ReadSection(CPsdDocument& document, const PsdHeader& header, const Bytes& section)
{
    document.m_header = header;
    MemoryStream stream(section);
    return document.ReadImageData(stream.Get());
}

// The three colours lie one after the other, not as triples: 256 reds, 256 greens, 256 blues.
// Entry i is (i, 255 - i, i / 2), so a mix-up of the three parts shows in the result; index 200
// gives (200, 55, 100).
Bytes Palette()
{
    Bytes palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[i] = static_cast<std::uint8_t>(i);
        palette[256 + i] = static_cast<std::uint8_t>(255 - i);
        palette[512 + i] = static_cast<std::uint8_t>(i / 2);
    }
    return palette;
}

// To be called before ReadSection, which leaves the colour mode data alone. The bytes are copied
// into an array of their own, so the caller's palette may go; the length is taken from it too,
// which lets a test hand over a palette of the wrong size.
void GivePalette(CPsdDocument& document, const Bytes& palette)
{
    document.m_colorModeData.nLength = static_cast<std::int32_t>(palette.size());
    document.m_colorModeData.pData = new BYTE[palette.size()];
    std::copy(palette.begin(), palette.end(), document.m_colorModeData.pData);
}

// The order is channels, height, width, depth, colour mode: three channels, 2 rows of 2 pixels, 8
// bits, RGB.
const PsdHeader kRgb2x2{3, 2, 2, 8, 3};
// Planar, as in the file: four reds, then four greens, then four blues. The first pixel is
// therefore (10, 50, 90), the bytes at 0, 4 and 8.
const Bytes kRgb2x2Planes{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};

// All twelve values differ, so a sample that lands in the wrong channel or pixel changes the
// comparison.
TEST(ImageData, RunLengthRgbIsInterleavedIntoThePicture)
{
    CPsdDocument document;
    ASSERT_EQ(ReadSection(document, kRgb2x2, RleImageData(kRgb2x2Planes, 3, 2, 2)), LoadResult::kOk);
    EXPECT_EQ(BitmapPixels(document.m_hBitmap),
              (std::vector<COLORREF>{RGB(10, 50, 90), RGB(20, 60, 100), RGB(30, 70, 110), RGB(40, 80, 120)}));
}

TEST(ImageData, EachOutcomeHasItsCode)
{
    // The counts take two bytes for each row of each channel: 3 channels x 2 rows x 2 bytes = 12
    // zeros after the compression code.
    ByteWriter tooShortRle;
    tooShortRle.U16(1).Repeat(0, 3 * 2 * 2); // the row counts and no data at all
    ByteWriter endsEarlyRle;
    endsEarlyRle.U16(1).Repeat(0, 3 * 20 * 2); // row counts
    for (int i = 0; i < 20; ++i)
        endsEarlyRle.Append({0, 7}); // 20 of the 1200 bytes the picture needs
    // The sections are made so that one reason decides each case. The oversized and negative
    // headers come with a bare compression code and still give kImageDataFailed, not
    // kTruncatedImageData: the size is judged before missing samples are. The kCannotShow cases
    // carry all the samples their header asks for, so that only the mode, the channel count or the
    // palette can be the cause.
    struct Case {
        const char* name;
        PsdHeader header;
        Bytes section;
        int expected;
    } cases[] = {
        {"no image data", kRgb2x2, {}, LoadResult::kTruncatedImageData},
        {"half a compression code", kRgb2x2, {0}, LoadResult::kTruncatedImageData},
        {"ZIP", kRgb2x2, {0, 2}, LoadResult::kZipCompression},
        {"ZIP with prediction", kRgb2x2, {0, 3}, LoadResult::kZipPredictionCompression},
        {"compression 4", kRgb2x2, {0, 4}, LoadResult::kUnknownCompression},
        {"compression 0xFFFF", kRgb2x2, {0xFF, 0xFF}, LoadResult::kUnknownCompression},
        {"30000 x 30000 RGB", {3, 30000, 30000, 8, 3}, {0, 0}, LoadResult::kImageDataFailed},
        {"negative width", {3, 2, -2, 8, 3}, {0, 0}, LoadResult::kImageDataFailed},
        {"negative channels", {-3, 2, 2, 8, 3}, {0, 0}, LoadResult::kImageDataFailed},
        {"negative depth", {3, 2, 2, -8, 3}, {0, 0}, LoadResult::kImageDataFailed},
        {"raw data one byte short", kRgb2x2, RawImageData(Bytes(11, 1)), LoadResult::kTruncatedImageData},
        {"run-length data too short to decode", kRgb2x2, tooShortRle.Get(), LoadResult::kTruncatedImageData},
        {"run-length data ending early", {3, 20, 20, 8, 3}, endsEarlyRle.Get(), LoadResult::kTruncatedImageData},
        {"1-bit bitmap on a fresh document",
         {1, 4, 4, 1, 0},
         RawImageData({0xF0, 0x0F, 0xF0, 0x0F}),
         LoadResult::kNoDisplayBitmap},
        {"1-bit run-length on a fresh document",
         {1, 4, 9, 1, 0},
         RleImageData(Bytes(8, 0xAA), 1, 4, 2),
         LoadResult::kNoDisplayBitmap},
        {"32-bit on a fresh document", {1, 1, 2, 32, 1}, RawImageData(Bytes(8, 3)), LoadResult::kNoDisplayBitmap},
        {"bitmap mode at 8 bits", {1, 2, 2, 8, 0}, RawImageData(Bytes(4, 1)), LoadResult::kCannotShow},
        {"colour mode 5", {1, 2, 2, 8, 5}, RawImageData(Bytes(4, 1)), LoadResult::kCannotShow},
        {"RGB with two channels", {2, 2, 2, 8, 3}, RawImageData(Bytes(8, 1)), LoadResult::kCannotShow},
        {"Lab with two channels", {2, 2, 2, 8, 9}, RawImageData(Bytes(8, 1)), LoadResult::kCannotShow},
        {"multichannel with two", {2, 2, 2, 8, 7}, RawImageData(Bytes(8, 1)), LoadResult::kCannotShow},
        {"CMYK with three channels", {3, 2, 2, 8, 4}, RawImageData(Bytes(12, 1)), LoadResult::kCannotShow},
        {"grayscale without channels", {0, 2, 2, 8, 1}, RawImageData({}), LoadResult::kCannotShow},
        {"indexed without a palette", {1, 2, 2, 8, 2}, RawImageData(Bytes(4, 1)), LoadResult::kCannotShow},
        {"RGB of width 0", {3, 2, 0, 8, 3}, RawImageData({}), LoadResult::kNoDisplayBitmap},
        {"raw RGB", kRgb2x2, RawImageData(kRgb2x2Planes), LoadResult::kOk},
    };
    for (const Case& c : cases) {
        // A fresh document for each case: the 1-bit and 32-bit cases give kNoDisplayBitmap just
        // because no earlier picture left a bitmap to draw into.
        // RefusedDepthsDrawIntoTheEarlierBitmap has the other half of that rule.
        CPsdDocument document;
        EXPECT_EQ(ReadSection(document, c.header, c.section), c.expected) << c.name;
        // A failed first read must leave no half-made bitmap behind.
        if (c.expected != LoadResult::kOk) {
            EXPECT_EQ(document.m_hBitmap.get(), nullptr) << c.name;
        }
    }
}

// A count of -1 stands for a file without the resource and is accepted, while 0 and -5 are
// refused; a check for "below 1" alone would turn away pictures that simply lack the resource. A
// count of 16 does not limit the indices: 200 still finds its colour.
TEST(ImageData, IndexedPicturesNeedAWholePaletteAndAPositiveOrAbsentColourCount)
{
    struct Case {
        const char* name;
        Bytes palette;
        std::int16_t colorCount;
        int expected;
    } cases[] = {
        {"no colour-count resource", Palette(), -1, LoadResult::kOk},
        {"a colour count of 16", Palette(), 16, LoadResult::kOk},
        {"a colour count of 0", Palette(), 0, LoadResult::kCannotShow},
        {"a negative colour count", Palette(), -5, LoadResult::kCannotShow},
        {"a palette of 767 bytes", Bytes(767, 1), 16, LoadResult::kCannotShow},
    };
    for (const Case& c : cases) {
        CPsdDocument document;
        GivePalette(document, c.palette);
        // Set before the read, since the count is looked at while the picture is converted.
        document.m_nColorCount = c.colorCount;
        // Two channels: the index and an extra one the step passes over.
        EXPECT_EQ(ReadSection(document, {2, 1, 2, 8, 2}, RawImageData({200, 3, 77, 77})), c.expected) << c.name;
        // The section is 200, 3 for the index channel and 77, 77 for the extra one. Had the extra
        // channel been taken for an index, entry 77 would show as (77, 178, 38).
        if (c.expected == LoadResult::kOk) {
            EXPECT_EQ(BitmapPixels(document.m_hBitmap), (std::vector<COLORREF>{RGB(200, 55, 100), RGB(3, 252, 1)}))
                << c.name;
        }
    }
}

// Pixels per inch become pixels per metre as n * 10000 / 254, cut toward zero: 72 gives 2834.6 and
// so 2834, -72 gives -2834, and 1 gives 39. Rounding to nearest would make 2835 and fail. Without
// the resource both axes get 3780, which differs from the 3779 of a real 96.
TEST(ImageData, ResolutionComesFromTheResourceInPixelsPerMetre)
{
    struct Case {
        bool loaded;
        std::int16_t hres;
        std::int16_t vres;
        LONG expectedX;
        LONG expectedY;
    } cases[] = {
        {false, 72, 72, 3780, 3780},
        {true, 72, 72, 2834, 2834},
        {true, 96, 300, 3779, 11811},
        {true, -72, 1, -2834, 39},
    };
    for (const Case& c : cases) {
        CPsdDocument document;
        // The flag decides, not the values: the first case stores 72 and still expects the
        // default.
        document.m_bResolutionInfoLoaded = c.loaded;
        document.m_resolution.nHRes = c.hres;
        document.m_resolution.nVRes = c.vres;
        ASSERT_EQ(ReadSection(document, kRgb2x2, RawImageData(kRgb2x2Planes)), LoadResult::kOk);
        EXPECT_EQ(document.m_hBitmap->nXPelsPerMeter, c.expectedX) << c.hres;
        EXPECT_EQ(document.m_hBitmap->nYPelsPerMeter, c.expectedY) << c.vres;
    }
}

// These depths return an error code and yet need a bitmap from an earlier read, which they keep
// instead of replacing. The 7-bit case has no samples at all, and the depth is still what gets
// reported.
TEST(ImageData, RefusedDepthsDrawIntoTheEarlierBitmap)
{
    struct Case {
        const char* name;
        PsdHeader header;
        Bytes section;
        int expected;
    } cases[] = {
        {"1 bit", {1, 2, 2, 1, 0}, RawImageData({0xC0, 0x40}), LoadResult::kOneBitDepth},
        {"32 bits", {1, 1, 1, 32, 1}, RawImageData({9, 0, 0, 0}), LoadResult::kUnsupportedDepth},
        {"7 bits", {3, 2, 2, 7, 3}, RawImageData({}), LoadResult::kUnsupportedDepth},
    };
    for (const Case& c : cases) {
        CPsdDocument document;
        // The good picture first; without it the 1-bit and 32-bit cases would end in
        // kNoDisplayBitmap.
        ASSERT_EQ(ReadSection(document, kRgb2x2, RawImageData(kRgb2x2Planes)), LoadResult::kOk);
        const pixels::Picture* earlier = document.m_hBitmap.get();
        EXPECT_EQ(ReadSection(document, c.header, c.section), c.expected) << c.name;
        // The same object, not merely an equal one: the refused read neither released nor replaced
        // it.
        EXPECT_EQ(document.m_hBitmap.get(), earlier) << c.name;
    }
    // A 32-bit grayscale sample is drawn from its low byte into the old bitmap.
    CPsdDocument document;
    ASSERT_EQ(ReadSection(document, kRgb2x2, RawImageData(kRgb2x2Planes)), LoadResult::kOk);
    // Samples are big-endian, so the low byte is the last of the four, here 9.
    EXPECT_EQ(ReadSection(document, {1, 1, 1, 32, 1}, RawImageData({0, 0, 0, 9})), LoadResult::kUnsupportedDepth);
    // The pixel was (10, 50, 90) before, so 9 in all three colours proves the drawing. The 1 x 1
    // header covers only this one of the four pixels.
    EXPECT_EQ(BitmapPixels(document.m_hBitmap).front(), RGB(9, 9, 9));
}

// The second picture differs in size, mode and channel count, so nothing of the first can pass for
// it. Its single gray channel must appear in red, green and blue alike.
TEST(ImageData, ANewPictureReplacesTheBitmap)
{
    CPsdDocument document;
    ASSERT_EQ(ReadSection(document, kRgb2x2, RawImageData(kRgb2x2Planes)), LoadResult::kOk);
    // The first bitmap leaves the document here, so the second read has to supply one of its own.
    document.TakeBitmap();
    ASSERT_EQ(ReadSection(document, {1, 1, 3, 8, 1}, RawImageData({1, 2, 3})), LoadResult::kOk);
    ASSERT_NE(document.m_hBitmap, nullptr);
    EXPECT_EQ(document.m_hBitmap->nWidth, 3);
    EXPECT_EQ(BitmapPixels(document.m_hBitmap), (std::vector<COLORREF>{RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)}));
}

} // namespace
