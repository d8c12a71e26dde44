// The memory limit of a load and the compact alpha channel names: a picture
// is refused with -6 just below what its load needs and loads at it, the
// figure the load works out is what it really holds, and a file of names
// costs little more than its own size.
#include "psd/MemoryLimit.h"

#include "platform/core/gdi.h"
#include "psd/LoadResult.h"
#include "tests/robustness/MeasuredLoad.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/SampleFiles.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct LimitCase {
    const char* name;
    std::function<Bytes()> make;
};

void PrintTo(const LimitCase& limitCase, std::ostream* out)
{
    *out << limitCase.name;
}

const LimitCase kLimitCases[] = {
    {"RawRgb8", [] { return SamplePicture(3, 300, 200, 8, 3, false).Build(); }},
    {"RawRgb16", [] { return SamplePicture(3, 300, 200, 16, 3, false).Build(); }},
    {"RunLengthRgb8", [] { return SamplePicture(3, 300, 200, 8, 3, true).Build(); }},
    {"RunLengthCmyk8", [] { return SamplePicture(4, 300, 200, 8, 4, true).Build(); }},
    {"RunLengthGray8", [] { return SamplePicture(1, 300, 200, 8, 1, true).Build(); }},
    {"RunLengthLab16", [] { return SamplePicture(3, 300, 200, 16, 9, true).Build(); }},
    {"RawIndexed8", [] { return SamplePicture(1, 300, 200, 8, 2, false).Build(); }},
};

// Whether the document's last load was refused by the memory limit.
bool RefusedByTheLimit(const CPsdDocument& document)
{
    return document.m_loadFailure.nLimitBytes != 0;
}

class MemoryLimit : public testing::TestWithParam<LimitCase> {
protected:
    // limit 0: the default limit.
    int LoadWithLimit(CPsdDocument& document, const Bytes& bytes, std::uint64_t limit)
    {
        document.m_loadOptions.nMemoryLimit = limit;
        return LoadMeasured(document, bytes).nResult;
    }

    // The smallest limit under which the picture loads.
    std::uint64_t Need(const Bytes& bytes)
    {
        std::uint64_t refused = 1;
        std::uint64_t loaded = std::uint64_t{1} << 30;
        while (loaded - refused > 1) {
            const std::uint64_t middle = refused + (loaded - refused) / 2;
            CPsdDocument document;
            (LoadWithLimit(document, bytes, middle) == LoadResult::kOk ? loaded : refused) = middle;
        }
        return loaded;
    }
};

TEST_P(MemoryLimit, RefusesJustBelowThePicturesNeedAndLoadsAtIt)
{
    const Bytes bytes = GetParam().make();
    const std::uint64_t need = Need(bytes);

    CPsdDocument fresh;
    const MeasuredLoad unlimited = LoadMeasured(fresh, bytes);
    ASSERT_EQ(unlimited.nResult, LoadResult::kOk);
    EXPECT_FALSE(RefusedByTheLimit(fresh));
    // What the load works out is what it holds, give or take its small
    // records: no more is held than allowed, and little is counted that
    // is not.
    EXPECT_LE(unlimited.memory.nPeak, need);
    EXPECT_LE(need, unlimited.memory.nPeak + 256 * 1024);

    // An earlier picture stays as it was when the next one is refused.
    CPsdDocument document;
    ASSERT_EQ(LoadWithLimit(document, SamplePicture(3, 4, 4, 8, 3, true).Build(), 0), LoadResult::kOk);
    const pixels::Picture* earlier = document.m_hBitmap.get();
    const std::vector<COLORREF> earlierPixels = BitmapPixels(earlier);

    EXPECT_EQ(LoadWithLimit(document, bytes, need - 1), LoadResult::kImageDataFailed);
    EXPECT_TRUE(RefusedByTheLimit(document));
    EXPECT_EQ(document.m_loadFailure.nNeedBytes, need) << "the figure the message gives";
    EXPECT_EQ(document.m_loadFailure.nLimitBytes, need - 1);
    EXPECT_EQ(document.m_hBitmap.get(), earlier);
    EXPECT_EQ(BitmapPixels(document.m_hBitmap), earlierPixels);

    EXPECT_EQ(LoadWithLimit(document, bytes, need), LoadResult::kOk);
    EXPECT_FALSE(RefusedByTheLimit(document));
}

INSTANTIATE_TEST_SUITE_P(RegressionTable, MemoryLimit, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// A refusal for another reason is not the limit's, and a load after a
// refusal starts with a clean record.
TEST(MemoryLimitRecord, NamesOnlyTheLimitsRefusals)
{
    CPsdDocument document;
    document.m_loadOptions.nMemoryLimit = 1024;
    EXPECT_EQ(LoadMeasured(document, SamplePicture(3, 40, 30, 8, 3, true).Build()).nResult,
              LoadResult::kImageDataFailed);
    EXPECT_TRUE(RefusedByTheLimit(document));
    EXPECT_EQ(LoadMeasured(document, Bytes{'8', 'B'}).nResult, LoadResult::kBadHeader);
    EXPECT_FALSE(RefusedByTheLimit(document));
    document.m_loadOptions.nMemoryLimit = 0;
    PsdFile huge;
    huge.header = HeaderBytes(3, 30000, 30000, 8, 3);
    huge.imageData = {0, 0};
    EXPECT_EQ(LoadMeasured(document, huge.Build()).nResult, LoadResult::kImageDataFailed);
    EXPECT_FALSE(RefusedByTheLimit(document)) << "beyond the format's sizes, not the limit";
}

// A million empty alpha channel names: the list keeps every one, in a
// little more than the file's own bytes.
TEST(AlphaChannelNames, AFileOfNamesCostsAboutItsOwnSize)
{
    constexpr std::size_t kNames = 1000000;
    ByteWriter names;
    names.Repeat(0, kNames - 1).U8(3).Text("end");
    PsdFile file = SamplePicture(3, 2, 2, 8, 3, false);
    file.resources = ResourceBlockBytes(1006, names.Get());
    const Bytes bytes = file.Build();

    CPsdDocument document;
    const MeasuredLoad load = LoadMeasured(document, bytes);
    ASSERT_EQ(load.nResult, LoadResult::kOk);
    EXPECT_EQ(document.m_alphaChannelNames.size(), kNames);
    std::size_t empty = 0;
    std::string last;
    for (const std::string_view name : document.m_alphaChannelNames) {
        empty += name.empty() ? 1 : 0;
        last = name;
    }
    EXPECT_EQ(empty, kNames - 1);
    EXPECT_EQ(last, "end");
    EXPECT_LE(load.memory.nPeak, 2 * bytes.size() + kFewMegabytes);
}

} // namespace

namespace {

// A picture of one byte a sample is converted band by band: the load holds
// its bitmap and a few bands, never a sample block of the whole picture.
TEST(BandedLoad, HoldsLittleBesideTheBitmap)
{
    for (const bool runLength : {true, false}) {
        CPsdDocument document;
        const MeasuredLoad load = LoadMeasured(document, SamplePicture(3, 1000, 1000, 8, 3, runLength).Build());
        ASSERT_EQ(load.nResult, LoadResult::kOk);
        const std::size_t bitmapBytes = 3000 * 1000;
        EXPECT_LE(load.memory.nPeak, bitmapBytes + (1u << 20)) << (runLength ? "run-length" : "raw");
    }
}

} // namespace
