// Pictures of one byte a sample are converted band by band, without a
// sample block of the whole picture. What they show must be exactly what
// converting the whole interleaved block shows, for every mode, band
// boundaries anywhere in a row or between rows; and data that is missing
// must fail before the earlier picture is given up.
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/PackBitsEncoder.h"
#include "tests/support/SampleFiles.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct BandCase {
    const char* name;
    int nMode;
    int nChannels;
    int nWidth;
    int nHeight;
    bool bRunLength;
};

void PrintTo(const BandCase& bandCase, std::ostream* out)
{
    *out << bandCase.name;
}

// Noise with stretches of equal bytes, so that the run-length data holds
// repeats and literals that cross the bands' edges.
Bytes Planes(const BandCase& c)
{
    Bytes planes;
    std::uint32_t state = 12345;
    for (int ch = 0; ch < c.nChannels; ++ch)
        for (int i = 0; i < c.nWidth * c.nHeight; ++i) {
            state = state * 1103515245u + 12345u;
            planes.push_back(static_cast<std::uint8_t>((i / 50) % 3 == 0 ? 40 * ch + 7 : state >> 24));
        }
    return planes;
}

Bytes Section(const BandCase& c, const Bytes& planes)
{
    if (!c.bRunLength)
        return RawImageData(planes);
    ByteWriter counts;
    ByteWriter rows;
    for (int r = 0; r < c.nChannels * c.nHeight; ++r) {
        Bytes packed;
        PackBitsRow(planes.data() + static_cast<std::size_t>(r) * c.nWidth, static_cast<std::size_t>(c.nWidth), packed);
        counts.U16(static_cast<unsigned>(packed.size()));
        rows.Append(packed);
    }
    ByteWriter section;
    section.U16(1).Append(counts.Get()).Append(rows.Get());
    return section.Get();
}

void Prepare(CPsdDocument& document, const BandCase& c)
{
    document.m_header = {static_cast<std::int16_t>(c.nChannels), c.nHeight, c.nWidth, 8,
                         static_cast<std::int16_t>(c.nMode)};
    if (c.nMode == 2) {
        const Bytes palette = SamplePalette();
        document.m_colorModeData.nLength = static_cast<std::int32_t>(palette.size());
        document.m_colorModeData.pData = new BYTE[palette.size()];
        std::copy(palette.begin(), palette.end(), document.m_colorModeData.pData);
    }
}

// The whole block, interleaved by hand, through the whole-block conversion.
std::vector<COLORREF> Expected(const BandCase& c, const Bytes& planes)
{
    CPsdDocument document;
    Prepare(document, c);
    const std::size_t pixels = static_cast<std::size_t>(c.nWidth) * c.nHeight;
    Bytes block(planes.size());
    for (std::size_t i = 0; i < pixels; ++i)
        for (int ch = 0; ch < c.nChannels; ++ch)
            block[i * c.nChannels + ch] = planes[ch * pixels + i];
    document.CreateDisplayBitmap(c.nWidth, c.nHeight, 3780, 3780, 24);
    document.ConvertPixels(block.data());
    return BitmapPixels(document.m_hBitmap);
}

const BandCase kBandCases[] = {
    {"GrayNarrow", 1, 1, 5, 7, true},
    {"GrayRawRowsAcrossBands", 1, 1, 5000, 13, false},
    {"GrayAlpha", 1, 2, 300, 220, true},
    {"IndexedWithPalette", 2, 1, 300, 220, true},
    {"Rgb", 3, 3, 5000, 13, true},
    {"RgbRaw", 3, 3, 5000, 13, false},
    {"RgbRowWiderThanABand", 3, 3, 40000, 3, true},
    {"RgbWithAlpha", 3, 4, 300, 220, true},
    {"Cmyk", 4, 4, 300, 220, true},
    {"CmykRaw", 4, 4, 300, 220, false},
    {"Lab", 9, 3, 60, 40, true},
    {"CmykWithAlpha", 4, 5, 300, 220, true},
    {"MultichannelThreeInksNoBlack", 7, 3, 300, 220, true},
    {"MultichannelEight", 7, 8, 300, 220, true},
    {"DuotoneRaw", 8, 1, 300, 220, false},
};

class Banded : public testing::TestWithParam<BandCase> {};

// With no earlier picture, and in place of an earlier one of the same size,
// whose store the new bitmap takes over: every pixel is the new picture's.
TEST_P(Banded, ShowsWhatTheWholeBlockShows)
{
    const BandCase& c = GetParam();
    const Bytes planes = Planes(c);
    for (const bool earlierOfTheSameSize : {false, true}) {
        SCOPED_TRACE(earlierOfTheSameSize ? "earlier picture of the same size" : "first picture");
        CPsdDocument document;
        Prepare(document, c);
        if (earlierOfTheSameSize)
            document.CreateDisplayBitmap(c.nWidth, c.nHeight, 2834, 2834, 24);
        MemoryStream stream(Section(c, planes));
        ASSERT_EQ(document.ReadImageData(stream.Get()), LoadResult::kOk);
        EXPECT_EQ(BitmapPixels(document.m_hBitmap), Expected(c, planes));
        EXPECT_EQ(document.m_hBitmap->nXPelsPerMeter, 3780);
    }
}

// Cut inside the last channel's last run: only the scan of the run headers
// can tell, and it does before the earlier picture's bitmap is released or
// its store written into.
TEST_P(Banded, DataCutShortFailsWithTheEarlierPictureWhole)
{
    const BandCase& c = GetParam();
    for (const bool earlierOfTheSameSize : {false, true}) {
        SCOPED_TRACE(earlierOfTheSameSize ? "earlier picture of the same size" : "earlier picture 2 x 2");
        CPsdDocument document;
        Prepare(document, c);
        if (earlierOfTheSameSize)
            document.CreateDisplayBitmap(c.nWidth, c.nHeight, 3780, 3780, 24);
        else
            document.CreateDisplayBitmap(2, 2, 3780, 3780, 24);
        const pixels::Picture* earlier = document.m_hBitmap.get();
        const std::vector<COLORREF> earlierPixels = BitmapPixels(earlier);

        Bytes section = Section(c, Planes(c));
        section.pop_back();
        MemoryStream stream(section);
        EXPECT_EQ(document.ReadImageData(stream.Get()), LoadResult::kTruncatedImageData);
        EXPECT_EQ(document.m_hBitmap.get(), earlier);
        EXPECT_EQ(BitmapPixels(document.m_hBitmap), earlierPixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Banded, testing::ValuesIn(kBandCases),
                         [](const testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

} // namespace
