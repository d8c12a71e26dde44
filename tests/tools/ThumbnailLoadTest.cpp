// Thumbnails scaled while the picture is decoded: for every colour mode,
// depth and compression the thumbnail is byte for byte the one scaled from
// the whole bitmap, and the loads that can stream it never hold the whole
// bitmap as the document's. A large picture's bands come from several
// threads, in order.
#include "tests/support/PsdBuilder.h"
#include "tests/support/RleSection.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/ConverterLoad.h"
#include "tools/ScaleDown.h"

#include <gtest/gtest.h>

namespace {

// One picture to build and the thumbnail to ask of it. The sizes are in pixels, nDepth is bits per
// sample, and nLongest limits the longer side of the thumbnail.
struct ThumbnailCase {
    const char* what;
    int nChannels;
    int nMode;
    int nDepth;
    bool bPacked;
    int nWidth;
    int nHeight;
    int nLongest;
    bool bScaled; // larger than the thumbnail: scaled as it loads; otherwise kept as it comes
};

constexpr int kGray = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kMultichannel = 7, kDuotone = 8, kLab = 9;

// Builds the file in memory: sample planes one channel after the other, then the header, the
// colour data the mode needs, the resolution and the image data, packed or raw.
Bytes PsdOf(const ThumbnailCase& c)
{
    // Bytes of one row of one channel: 80 pixels at 16 bits make 160. Depths below 8 would give 0.
    const std::size_t rowBytes = static_cast<std::size_t>(c.nWidth) * (c.nDepth / 8);
    Bytes planes(rowBytes * static_cast<std::size_t>(c.nHeight) * static_cast<std::size_t>(c.nChannels));
    // A fixed start gives the same noise, and so the same file, on every run.
    std::uint32_t noise = 99;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        // Noise of at most 63 on a ramp of at most 191 makes 254, so the sum never wraps. The ramp
        // counts rows through all the planes, which makes the channels differ as well as the rows.
        planes[i] = static_cast<std::uint8_t>((noise >> 24) / 4 + (i / rowBytes) % 192);
    }
    PsdFile file;
    file.header = HeaderBytes(c.nChannels, static_cast<std::uint32_t>(c.nHeight), static_cast<std::uint32_t>(c.nWidth),
                              c.nDepth, c.nMode);
    if (c.nMode == kIndexed) {
        // The palette is 256 entries of three bytes; values past 255 wrap in the cast, so entry 37
        // gives 259 as 3.
        for (int i = 0; i < 768; ++i)
            file.colorModeData.push_back(static_cast<std::uint8_t>(i * 7));
    } else if (c.nMode == kDuotone) {
        file.colorModeData = Bytes(16, 0);
    }
    // The two resolutions differ so that swapped axes would show in the checks of the thumbnail.
    file.resources = ResolutionResource(300, 150);
    file.imageData = c.bPacked ? RleImageData(planes, c.nChannels, c.nHeight, rowBytes) : RawImageData(planes);
    return file.Build();
}

// The listing names the case, not its bytes.
void PrintTo(const ThumbnailCase& c, std::ostream* os)
{
    *os << c.what;
}

// Carries only the parameter. The plain TEST of the same name further down does not use this
// fixture; the cases instantiated from it are listed under Modes/ThumbnailLoads.
class ThumbnailLoads : public testing::TestWithParam<ThumbnailCase> {};

// Loads the file whole and scales that bitmap for reference, then loads it again through a
// converter that is given the limit, and compares size, resolution and every pixel.
TEST_P(ThumbnailLoads, GiveTheThumbnailOfTheWholeBitmap)
{
    const ThumbnailCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder.Write("picture.psd", PsdOf(c)).string();

    CPsdDocument whole;
    ASSERT_EQ(CConverterLoad().Load(whole, path).nCode, LoadResult::kOk);
    ASSERT_NE(whole.m_hBitmap, nullptr);
    LONG width = 0;
    LONG height = 0;
    ScaledSize(c.nWidth, c.nHeight, c.nLongest, width, height);
    HBITMAP wholeBitmap = platform::BitmapOf(*whole.m_hBitmap);
    // A picture that already fits is expected unchanged, so its reference is the whole bitmap and
    // not a scaled one.
    HBITMAP expected = c.bScaled ? ScaleDown(*wholeBitmap, width, height) : platform::BitmapOf(*whole.m_hBitmap);
    DeleteObject(wholeBitmap);
    ASSERT_NE(expected, nullptr);

    // Twice into one document: the second thumbnail replaces the first.
    CPsdDocument scaled;
    CConverterLoad load(c.nLongest);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(load.Load(scaled, path).nCode, LoadResult::kOk);
        ASSERT_NE(load.Picture(scaled), nullptr);
        // The condition asks about sizes only, so no colour mode, depth or compression is let off:
        // when the size streams, the document has to end up without a bitmap, on the second pass
        // too.
        if (CThumbnailRows::Streams(c.nWidth, c.nHeight, c.nLongest)) {
            EXPECT_EQ(scaled.m_hBitmap, nullptr) << "scaled as it loads, the document keeps no picture";
        }
    }
    // Taken after both passes, so what is compared is the thumbnail of the second load.
    const pixels::Picture& got = *load.Picture(scaled);
    ASSERT_EQ(got.nWidth, width);
    ASSERT_EQ(got.nHeight, height);
    EXPECT_EQ(got.nXPelsPerMeter, whole.m_hBitmap->nXPelsPerMeter);
    EXPECT_EQ(got.nYPelsPerMeter, whole.m_hBitmap->nYPelsPerMeter);
    // Compares the three bytes of each pixel and leaves out whatever padding follows them in a
    // row.
    for (LONG y = 0; y < height; ++y)
        EXPECT_EQ(Bytes(got.Row(y), got.Row(y) + width * 3), Bytes(expected->Row(y), expected->Row(y) + width * 3))
            << "row " << y;
    DeleteObject(expected);
}

// The last field is false only for the 40 x 30 picture, which fits in 64. The names become part of
// the test names, where GoogleTest takes no spaces.
INSTANTIATE_TEST_SUITE_P(
    Modes, ThumbnailLoads,
    testing::Values(ThumbnailCase{"RgbPacked", 3, kRgb, 8, true, 300, 200, 64, true},
                    ThumbnailCase{"RgbWithAlphaRaw", 4, kRgb, 8, false, 257, 129, 100, true},
                    ThumbnailCase{"GrayPacked", 1, kGray, 8, true, 500, 40, 37, true},
                    ThumbnailCase{"DuotonePacked", 1, kDuotone, 8, true, 64, 200, 50, true},
                    ThumbnailCase{"IndexedPacked", 1, kIndexed, 8, true, 211, 97, 33, true},
                    ThumbnailCase{"CmykPacked", 4, kCmyk, 8, true, 123, 321, 50, true},
                    ThumbnailCase{"MultichannelRaw", 3, kMultichannel, 8, false, 90, 90, 16, true},
                    ThumbnailCase{"LabPacked", 3, kLab, 8, true, 150, 150, 20, true},
                    ThumbnailCase{"OneColumn", 3, kRgb, 8, true, 1, 400, 10, true},
                    ThumbnailCase{"Rgb16BitDecodedWhole", 3, kRgb, 16, true, 80, 60, 20, true},
                    ThumbnailCase{"NoLargerThanTheThumbnail", 3, kRgb, 8, true, 40, 30, 64, false}),
    [](const testing::TestParamInfo<ThumbnailCase>& info) { return std::string(info.param.what); });

// Large enough for several threads. Proven while decoding (as the converter
// loads), a row that leaves its last byte to the next starts the load over
// one channel after the other: the thumbnail is the same all the same.
TEST(ThumbnailLoads, FromSeveralThreadsGiveTheThumbnailOfTheWholeBitmap)
{
    constexpr int kWidth = 1200;
    constexpr int kHeight = 1000;
    constexpr int kLongest = 256;
    Bytes planes(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t noise = 5;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        // Every fifth sample is 80; the others are at most 127 + 127 = 254, so nothing wraps.
        planes[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 80 : (noise >> 24) / 2 + (i / kWidth) % 128);
    }
    ScratchFolder folder;
    // The first file is left as packed; the second has one row boundary shifted, with the same
    // pixels.
    for (const bool rowsAlone : {true, false}) {
        // Row 1 of the middle channel gives its last byte to row 2.
        int moved = -1;
        // The byte is held outside the callback because it has to last from the call for row 1 to
        // the call for row 2.
        const Bytes section = RleSection(planes, 3, kHeight, kWidth, [&](int c, int y, Bytes& packed) {
            if (rowsAlone || c != 1 || y < 1 || y > 2)
                return;
            if (y == 1) {
                // Row 1 gets a byte shorter and row 2 a byte longer, so the channel's packed bytes
                // are the same when read straight through. Only a decoder that takes row 2 by
                // itself starts on the wrong byte.
                moved = packed.back();
                packed.pop_back();
            } else {
                packed.insert(packed.begin(), static_cast<std::uint8_t>(moved));
            }
        });
        PsdFile file;
        file.header = HeaderBytes(3, kHeight, kWidth, 8, kRgb);
        file.imageData = section;
        const std::string path = folder.Write("large.psd", file.Build()).string();

        CPsdDocument whole;
        ASSERT_EQ(CConverterLoad().Load(whole, path).nCode, LoadResult::kOk);
        LONG width = 0;
        LONG height = 0;
        ScaledSize(kWidth, kHeight, kLongest, width, height);
        HBITMAP wholeBitmap = platform::BitmapOf(*whole.m_hBitmap);
        // Made anew for each file from its own whole load, and shared by both ways of proving
        // below.
        HBITMAP expected = ScaleDown(*wholeBitmap, width, height);
        DeleteObject(wholeBitmap);
        ASSERT_NE(expected, nullptr);
        for (const bool whileDecoding : {false, true}) {
            SCOPED_TRACE(std::string(rowsAlone ? "rows alone" : "a row short") +
                         (whileDecoding ? ", proven while decoding" : ", proven first"));
            CPsdDocument scaled;
            // Has to be set on the document before Load, which is where it takes effect.
            scaled.m_loadOptions.bProveWhileDecoding = whileDecoding;
            CConverterLoad load(kLongest);
            // The shifted row is no error: all four combinations have to load.
            ASSERT_EQ(load.Load(scaled, path).nCode, LoadResult::kOk);
            ASSERT_NE(load.Picture(scaled), nullptr);
            const pixels::Picture& got = *load.Picture(scaled);
            ASSERT_EQ(got.nWidth, width);
            ASSERT_EQ(got.nHeight, height);
            // Ends the test at the first row that differs, where the smaller cases above go on and
            // report each one.
            for (LONG y = 0; y < height; ++y)
                ASSERT_EQ(Bytes(got.Row(y), got.Row(y) + width * 3),
                          Bytes(expected->Row(y), expected->Row(y) + width * 3))
                    << "row " << y;
        }
        DeleteObject(expected);
    }
}

} // namespace
