// Run-length rows read one by one on the threads give exactly what
// decoding channel after channel gives: every writer's layout is read row
// by row, and whenever the row byte counts do not match how the channels
// really decode, the proof of the rows sends the load to the whole block,
// which decides. The viewer proves the rows first, the converter as it
// decodes them; both end with the same picture.
#include "psd/LoadResult.h"
#include "psd/PackBits.h"
#include "psd/PsdDocument.h"
#include "psd/RowBands.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/PackBitsEncoder.h"
#include "tests/support/RleSection.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// PackBits with repeats: three or more equal bytes become a repeat run.
Bytes PackWithRepeats(const Bytes& row)
{
    Bytes packed;
    PackBitsRow(row.data(), row.size(), packed);
    return packed;
}

// Rows of literal stretches and runs, different in every channel, so that
// runs cross the boundaries between the decoder's pieces.
Bytes Planes(int channels, int height, int width)
{
    Bytes planes;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                planes.push_back(
                    static_cast<std::uint8_t>((x / 37 + y + c) % 3 == 0 ? 200 + c : x * 7 + y * 3 + c * 50));
    return planes;
}

// Whether the load read the section row by row, and the picture it made;
// the rows proven first (as the viewer loads) or as they are decoded (as
// the converter does), which must agree on both.
bool ReadsRowByRowFrom(const PsdHeader& header, const Bytes& section)
{
    bool rows[2] = {false, false};
    std::vector<COLORREF> pictures[2];
    for (const bool proveWhileDecoding : {false, true}) {
        CPsdDocument document;
        document.m_header = header;
        document.m_loadOptions.bProveWhileDecoding = proveWhileDecoding;
        MemoryStream stream(section);
        EXPECT_EQ(document.ReadImageData(stream.Get()), LoadResult::kOk);
        rows[proveWhileDecoding] = document.m_decodeReport.route == DecodeReport::Route::kRows;
        EXPECT_EQ(document.m_decodeReport.bProvenFirst, rows[proveWhileDecoding] && !proveWhileDecoding);
        pictures[proveWhileDecoding] = BitmapPixels(document.m_hBitmap);
    }
    EXPECT_EQ(rows[0], rows[1]) << "proven first and proven while decoding take the same road";
    EXPECT_EQ(pictures[0], pictures[1]) << "proven first and proven while decoding give the same picture";
    return rows[0];
}

// 300 x 120 pixels: several bands a channel.
constexpr int kWidth = 300;
constexpr int kHeight = 120;

void Unchanged(int, int, Bytes&) {}
void NoOpAfterChannelZero(int channel, int row, Bytes& packed)
{
    if (channel == 0 && row == kHeight - 1)
        packed.push_back(128);
}

// How writers lay their rows out: each row of each channel as the writer
// packs it. Every layout is read side by side and gives the raw picture.
struct WriterLayout {
    const char* what;
    void (*change)(int channel, int row, Bytes& packed);
};
const WriterLayout kWriterLayouts[] = {
    {"each row packed alone (Photoshop, GIMP)", Unchanged},
    {"every row ends with a no-op (ImageMagick)", [](int, int, Bytes& packed) { packed.push_back(128); }},
    {"every row opens with a no-op", [](int, int, Bytes& packed) { packed.insert(packed.begin(), 128); }},
    {"two no-ops behind each channel's last row",
     [](int, int row, Bytes& packed) {
         if (row == kHeight - 1)
             packed.insert(packed.end(), {128, 128});
     }},
};

TEST(RowRoute, EveryWritersLayoutIsReadRowByRow)
{
    for (const int channels : {1, 3, 4}) {
        const PsdHeader header{static_cast<std::int16_t>(channels), kHeight, kWidth, 8,
                               static_cast<std::int16_t>(channels == 4   ? 4
                                                         : channels == 3 ? 3
                                                                         : 1)};
        const Bytes planes = Planes(channels, kHeight, kWidth);
        const auto raw = SectionPicture(header, RawImageData(planes));
        for (const WriterLayout& layout : kWriterLayouts) {
            SCOPED_TRACE(std::string(layout.what) + ", " + std::to_string(channels) + " channels");
            const Bytes section = RleSection(planes, channels, kHeight, kWidth, layout.change);
            EXPECT_TRUE(ReadsRowByRowFrom(header, section));
            EXPECT_EQ(SectionPicture(header, section), raw);
        }
    }
}
TEST(RowRoute, ReadsWhatChannelAfterChannelGivesOrRefuses)
{
    for (const int channels : {3, 4}) {
        const PsdHeader header{static_cast<std::int16_t>(channels), kHeight, kWidth, 8,
                               static_cast<std::int16_t>(channels == 4 ? 4 : 3)};
        const Bytes planes = Planes(channels, kHeight, kWidth);
        const auto raw = SectionPicture(header, RawImageData(planes));

        const Bytes good = RleSection(planes, channels, kHeight, kWidth, Unchanged);
        EXPECT_TRUE(ReadsRowByRowFrom(header, good)) << channels;
        EXPECT_EQ(SectionPicture(header, good), raw) << channels;

        // Counts of 0: every channel would start at the first.
        Bytes zeroCounts = good;
        std::fill(zeroCounts.begin() + 2, zeroCounts.begin() + 2 + channels * kHeight * 2, 0);
        EXPECT_FALSE(ReadsRowByRowFrom(header, zeroCounts)) << channels;
        EXPECT_EQ(SectionPicture(header, zeroCounts), raw) << channels;

        // A count one too many in the first row: channel 1 would start a byte late.
        Bytes lateStart = good;
        lateStart[3] = static_cast<std::uint8_t>(lateStart[3] + 1);
        EXPECT_FALSE(ReadsRowByRowFrom(header, lateStart)) << channels;
        EXPECT_EQ(SectionPicture(header, lateStart), raw) << channels;

        // A no-op header behind channel 0, counted in its last row: the
        // row ends with it, as decoding channel after channel passes it.
        const Bytes noOp = RleSection(planes, channels, kHeight, kWidth, NoOpAfterChannelZero);
        EXPECT_TRUE(ReadsRowByRowFrom(header, noOp)) << channels;
        EXPECT_EQ(SectionPicture(header, noOp), raw) << channels;

        // The same no-op left out of the counts: channel 1 would start on
        // it and channel 2 a byte early, inside channel 1's runs.
        Bytes earlyStart = noOp;
        const std::size_t lastCount = 2 + 2 * (kHeight - 1);
        const unsigned counted = (earlyStart[lastCount] << 8 | earlyStart[lastCount + 1]) - 1u;
        earlyStart[lastCount] = static_cast<std::uint8_t>(counted >> 8);
        earlyStart[lastCount + 1] = static_cast<std::uint8_t>(counted);
        EXPECT_FALSE(ReadsRowByRowFrom(header, earlyStart)) << channels;
        EXPECT_EQ(SectionPicture(header, earlyStart), raw) << channels;

        // Channel 0's last run, three copies of 99 for its last byte, ends
        // two bytes past it: channel after channel, those bytes open channel
        // 1 and everything behind them moves on by two, the last two bytes
        // of the section dropped.
        const Bytes spill = RleSection(planes, channels, kHeight, kWidth, [&planes](int c, int y, Bytes& packed) {
            if (c == 0 && y == kHeight - 1) {
                const auto row = planes.begin() + static_cast<std::ptrdiff_t>(y * kWidth);
                packed = PackWithRepeats(Bytes(row, row + kWidth - 1));
                packed.push_back(254);
                packed.push_back(99);
            }
        });
        EXPECT_FALSE(ReadsRowByRowFrom(header, spill)) << channels;
        const std::size_t channelBytes = static_cast<std::size_t>(kWidth) * kHeight;
        Bytes shifted(planes.begin(), planes.begin() + static_cast<std::ptrdiff_t>(channelBytes));
        shifted.back() = 99;
        shifted.push_back(99);
        shifted.push_back(99);
        shifted.insert(shifted.end(), planes.begin() + static_cast<std::ptrdiff_t>(channelBytes), planes.end() - 2);
        EXPECT_EQ(SectionPicture(header, spill), SectionPicture(header, RawImageData(shifted))) << channels;
    }
}

TEST(RowRoute, TakesOneToEightChannelsOfOneByteSamples)
{
    struct Case {
        PsdHeader header;
        bool bRowByRow;
    } cases[] = {
        {{1, 4, 4, 8, 1}, true},  {{2, 4, 4, 8, 1}, true},   {{8, 4, 4, 8, 7}, true},
        {{9, 4, 4, 8, 7}, false}, {{4, 4, 4, 16, 4}, false}, {{3, 0, 4, 8, 3}, false},
    };
    for (const Case& c : cases) {
        SampleGeometry geometry;
        ASSERT_TRUE(SampleGeometry::FromHeader(c.header, geometry));
        EXPECT_EQ(ReadsRowByRow(geometry), c.bRowByRow) << c.header.nChannels << " channels, depth " << c.header.nDepth;
    }
}

} // namespace
