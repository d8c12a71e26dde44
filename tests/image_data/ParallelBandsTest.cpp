// Large run-length pictures read from a file are decoded on several
// threads when every row decodes on its own. Whatever the path, the bitmap
// is the one decoding channel after channel gives, and data that fails
// the proof or ends early leaves the earlier picture whole.
#include "psd/LoadResult.h"
#include "psd/PackBits.h"
#include "psd/PsdDocument.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/PackBitsEncoder.h"
#include "tests/support/RleSection.h"
#include "tests/support/TempFile.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Above the size from which the load uses several threads.
constexpr int kSide = 1100;

Bytes Planes(int channels)
{
    Bytes planes;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                planes.push_back(
                    static_cast<std::uint8_t>((x / 29 + y + c) % 4 == 0 ? 90 + c : x * 5 + y * 3 + c * 70));
    return planes;
}

Bytes FileOf(int channels, int mode, const Bytes& imageData)
{
    PsdFile file;
    file.header = HeaderBytes(channels, kSide, kSide, 8, mode);
    file.imageData = imageData;
    return file.Build();
}

struct RowCase {
    const char* what;
    void (*change)(int channel, int row, Bytes& packed);
};

const RowCase kRowCases[] = {
    {"each row packed alone", [](int, int, Bytes&) {}},
    {"every row ends with a no-op", [](int, int, Bytes& packed) { packed.push_back(128); }},
    {"every row opens with a no-op", [](int, int, Bytes& packed) { packed.insert(packed.begin(), 128); }},
};

TEST(ParallelBands, GiveTheBitmapThatOneThreadGives)
{
    for (const auto& [channels, mode] : {std::pair{1, 1}, std::pair{3, 3}, std::pair{4, 4}}) {
        const Bytes planes = Planes(channels);
        const PsdHeader header{static_cast<std::int16_t>(channels), kSide, kSide, 8, static_cast<std::int16_t>(mode)};
        for (const RowCase& c : kRowCases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(channels) + " channels");
            const Bytes section = RleSection(planes, channels, kSide, kSide, c.change);
            const TempFile file(FileOf(channels, mode, section));
            CPsdDocument document;
            ASSERT_EQ(document.Load(file.WidePath()), LoadResult::kOk);
            EXPECT_EQ(BitmapPixels(document.m_hBitmap), SectionPicture(header, section));
        }
    }
}

// A row whose count leaves out its last run: the next row would start
// inside it. Decoded channel after channel the picture still loads, and
// several threads must not decode the rows from their counts.
TEST(ParallelBands, RowsThatDoNotEndAtTheirCountsAreNotDecodedAlone)
{
    const Bytes planes = Planes(3);
    const PsdHeader header{3, kSide, kSide, 8, 3};
    Bytes section = RleSection(planes, 3, kSide, kSide, [](int, int, Bytes&) {});
    // Move one byte of row 0's count to row 1: the counts still add up.
    const std::size_t first = 2;
    const unsigned row0 = (section[first] << 8 | section[first + 1]) - 1u;
    const unsigned row1 = (section[first + 2] << 8 | section[first + 3]) + 1u;
    section[first] = static_cast<std::uint8_t>(row0 >> 8);
    section[first + 1] = static_cast<std::uint8_t>(row0);
    section[first + 2] = static_cast<std::uint8_t>(row1 >> 8);
    section[first + 3] = static_cast<std::uint8_t>(row1);
    const TempFile file(FileOf(3, 3, section));
    CPsdDocument document;
    ASSERT_EQ(document.Load(file.WidePath()), LoadResult::kOk);
    EXPECT_EQ(BitmapPixels(document.m_hBitmap), SectionPicture(header, section));
}

// Data cut off in its last channel fails before the bitmap is replaced.
TEST(ParallelBands, DataCutOffLeavesTheEarlierPictureWhole)
{
    const Bytes planes = Planes(3);
    const Bytes section = RleSection(planes, 3, kSide, kSide, [](int, int, Bytes&) {});
    const TempFile whole(FileOf(3, 3, section));
    const TempFile cut(FileOf(3, 3, Prefix(section, section.size() - 1000)));
    CPsdDocument document;
    ASSERT_EQ(document.Load(whole.WidePath()), LoadResult::kOk);
    const std::vector<COLORREF> earlier = BitmapPixels(document.m_hBitmap);
    EXPECT_EQ(document.Load(cut.WidePath()), LoadResult::kTruncatedImageData);
    EXPECT_EQ(BitmapPixels(document.m_hBitmap), earlier);
}

struct PackedRowCase {
    const char* what;
    Bytes packed;
    bool bAlone;
    Bytes decoded;
};

TEST(RowAlone, DecodesARowAloneOnlyWhenItEndsAtItsWidthAndCount)
{
    const PackedRowCase cases[] = {
        {"a literal and a repeat", {1, 7, 8, 254, 9}, true, {7, 8, 9, 9, 9}},
        {"no-ops before, between and after", {128, 1, 7, 8, 128, 254, 9, 128, 128}, true, {7, 8, 9, 9, 9}},
        {"one byte short", {1, 7, 8, 255, 9}, false, {}},
        {"a repeat past the width", {1, 7, 8, 253, 9}, false, {}},
        {"a literal past the width", {5, 1, 2, 3, 4, 5, 6}, false, {}},
        {"a literal past the count", {4, 1, 2, 3}, false, {}},
        {"a repeat without its byte", {1, 7, 8, 254}, false, {}},
        {"a byte behind the row", {1, 7, 8, 254, 9, 0}, false, {}},
        {"nothing", {}, false, {}},
    };
    for (const PackedRowCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(5, 0);
        const bool alone = DecodePackBitsRow(c.packed.data(), c.packed.data() + c.packed.size(), out.data(), 5);
        EXPECT_EQ(alone, c.bAlone);
        EXPECT_EQ(DecodePackBitsRow(c.packed.data(), c.packed.data() + c.packed.size(), nullptr, 5), c.bAlone);
        if (c.bAlone) {
            EXPECT_EQ(out, c.decoded);
        }
    }
}

// Long rows take the whole-block copies: every run lands where it belongs.
TEST(RowAlone, LongRowsDecodeAsTheirRuns)
{
    Bytes row;
    for (int x = 0; x < 3000; ++x)
        row.push_back(static_cast<std::uint8_t>(x % 300 < 40 ? 17 : x * 13));
    Bytes packed;
    PackBitsRow(row.data(), row.size(), packed);
    Bytes out(row.size(), 0);
    ASSERT_TRUE(DecodePackBitsRow(packed.data(), packed.data() + packed.size(), out.data(),
                                  static_cast<std::int64_t>(out.size())));
    EXPECT_EQ(out, row);
}

} // namespace
