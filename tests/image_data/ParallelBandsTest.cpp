// Large run-length pictures read from a file are decoded on several
// threads when every row decodes on its own. Whatever the path, the bitmap
// is the one decoding channel after channel gives, and data that fails
// the proof or ends early fails as it does on one thread.
#include "pixels/WorkPool.h"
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

// The rows proven before they are decoded (the viewer), or as they are
// decoded in one read of the file (the converter).
class ParallelBands : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { m_document.m_loadOptions.bProveWhileDecoding = GetParam(); }
    CPsdDocument m_document;
};

TEST_P(ParallelBands, GiveTheBitmapThatOneThreadGives)
{
    for (const auto& [channels, mode] : {std::pair{1, 1}, std::pair{3, 3}, std::pair{4, 4}}) {
        const Bytes planes = Planes(channels);
        const PsdHeader header{static_cast<std::int16_t>(channels), kSide, kSide, 8, static_cast<std::int16_t>(mode)};
        for (const RowCase& c : kRowCases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(channels) + " channels");
            const Bytes section = RleSection(planes, channels, kSide, kSide, c.change);
            const TempFile file(FileOf(channels, mode, section));
            ASSERT_EQ(m_document.Load(file.WidePath()), LoadResult::kOk);
            EXPECT_EQ(m_document.m_decodeReport.route, DecodeReport::Route::kRows);
            EXPECT_EQ(m_document.m_decodeReport.nThreads, pixels::TaskSlots()) << "every thread takes bands";
            EXPECT_EQ(BitmapPixels(m_document.m_hBitmap), SectionPicture(header, section));
        }
    }
}

// Raw rows lie at fixed places: they are read on every thread too, in every
// colour mode, and give what the whole block gives.
TEST_P(ParallelBands, RawRowsAreReadOnEveryThread)
{
    for (const auto& [channels, mode] : {std::pair{1, 1}, std::pair{3, 3}, std::pair{4, 4}, std::pair{3, 9}}) {
        SCOPED_TRACE(std::to_string(channels) + " channels, mode " + std::to_string(mode));
        const Bytes section = RawImageData(Planes(channels));
        const PsdHeader header{static_cast<std::int16_t>(channels), kSide, kSide, 8, static_cast<std::int16_t>(mode)};
        const TempFile file(FileOf(channels, mode, section));
        ASSERT_EQ(m_document.Load(file.WidePath()), LoadResult::kOk);
        EXPECT_EQ(m_document.m_decodeReport.route, DecodeReport::Route::kRows);
        EXPECT_EQ(m_document.m_decodeReport.nThreads, pixels::TaskSlots());
        EXPECT_FALSE(m_document.m_decodeReport.bProvenFirst) << "raw rows need no proof";
        EXPECT_EQ(BitmapPixels(m_document.m_hBitmap), SectionPicture(header, section));
    }
}

// Moves one byte of the count of row `from` to the row behind it: the
// counts still add up, but row `from` leaves out its last byte and the next
// row would start inside it.
void MoveCountByte(Bytes& section, std::size_t from)
{
    const std::size_t at = 2 + 2 * from;
    const unsigned shorter = (section[at] << 8 | section[at + 1]) - 1u;
    const unsigned longer = (section[at + 2] << 8 | section[at + 3]) + 1u;
    section[at] = static_cast<std::uint8_t>(shorter >> 8);
    section[at + 1] = static_cast<std::uint8_t>(shorter);
    section[at + 2] = static_cast<std::uint8_t>(longer >> 8);
    section[at + 3] = static_cast<std::uint8_t>(longer);
}

// Rows that do not end at their counts, in the first or in the last band:
// decoded channel after channel the picture still loads, and the rows must
// not be decoded from their counts: the whole block is decoded instead.
TEST_P(ParallelBands, RowsThatDoNotEndAtTheirCountsAreNotDecodedAlone)
{
    const Bytes planes = Planes(3);
    const PsdHeader header{3, kSide, kSide, 8, 3};
    for (const auto& [what, row] : {std::pair{"the first row", std::size_t{0}},
                                    std::pair{"the last row of the first channel", std::size_t{kSide - 1}},
                                    std::pair{"a row of the last band", std::size_t{3 * kSide - 2}}}) {
        SCOPED_TRACE(what);
        Bytes section = RleSection(planes, 3, kSide, kSide, [](int, int, Bytes&) {});
        MoveCountByte(section, row);
        const TempFile file(FileOf(3, 3, section));
        ASSERT_EQ(m_document.Load(file.WidePath()), LoadResult::kOk);
        EXPECT_EQ(m_document.m_decodeReport.route, DecodeReport::Route::kWholeBlock);
        EXPECT_EQ(BitmapPixels(m_document.m_hBitmap), SectionPicture(header, section));
    }
}

// Data cut off in its last channel fails the same way on either road.
// Proven first, it fails before the bitmap is replaced; proven while
// decoding, the half-drawn picture is not left behind.
TEST_P(ParallelBands, DataCutOffFailsAsTruncated)
{
    const Bytes planes = Planes(3);
    const Bytes section = RleSection(planes, 3, kSide, kSide, [](int, int, Bytes&) {});
    const TempFile whole(FileOf(3, 3, section));
    const TempFile cut(FileOf(3, 3, Prefix(section, section.size() - 1000)));
    ASSERT_EQ(m_document.Load(whole.WidePath()), LoadResult::kOk);
    const std::vector<COLORREF> earlier = BitmapPixels(m_document.m_hBitmap);
    EXPECT_EQ(m_document.Load(cut.WidePath()), LoadResult::kTruncatedImageData);
    if (GetParam()) {
        EXPECT_EQ(m_document.m_hBitmap, nullptr);
    } else {
        EXPECT_EQ(BitmapPixels(m_document.m_hBitmap), earlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Proof, ParallelBands, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WhileDecoding" : "BeforeDecoding";
                         });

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
