// The memory limit's settings: sizes as users write them, the environment
// and the default, the limit a document's options give its loads, and the
// record of a refusal that each document keeps for itself.
#include "psd/MemoryLimit.h"

#include "psd/LoadResult.h"
#include "psd/MemoryBudget.h"
#include "psd/PsdDocument.h"
#include "tests/support/SampleFiles.h"
#include "tests/support/TempFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct SizeCase {
    const char* name;
    const char* text;
    bool bValid;
    std::uint64_t nBytes;
};

void PrintTo(const SizeCase& sizeCase, std::ostream* out)
{
    *out << sizeCase.name;
}

constexpr std::uint64_t kMiB = 1024 * 1024;

const SizeCase kSizes[] = {
    {"PlainBytes", "268435456", true, 268435456},
    {"Kibibytes", "512K", true, 512 * 1024},
    {"Mebibytes", "256M", true, 256 * kMiB},
    {"Gibibytes", "1G", true, 1024 * kMiB},
    {"LowerCaseSuffix", "3g", true, 3 * 1024 * kMiB},
    {"Zero", "0", true, 0},
    {"LargestBytes", "18446744073709551615", true, UINT64_MAX},
    {"Empty", "", false, 0},
    {"SuffixAlone", "M", false, 0},
    {"Negative", "-1", false, 0},
    {"Fraction", "1.5G", false, 0},
    {"UnknownSuffix", "10T", false, 0},
    {"TwoSuffixes", "1MK", false, 0},
    {"Spaces", " 12", false, 0},
    {"TrailingUnit", "12MiB", false, 0},
    {"BeyondSixtyFourBits", "18446744073709551616", false, 0},
    {"SuffixOverflows", "17179869184G", false, 0},
};

class MemorySize : public testing::TestWithParam<SizeCase> {};

TEST_P(MemorySize, IsReadAsUsersWriteIt)
{
    const SizeCase& c = GetParam();
    std::uint64_t bytes = 77;
    EXPECT_EQ(ParseMemorySize(c.text, bytes), c.bValid);
    EXPECT_EQ(bytes, c.bValid ? c.nBytes : 77u) << "a refused text leaves the value alone";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MemorySize, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

class LimitSetting : public testing::Test {
protected:
    void TearDown() override { unsetenv("QUARNEL_MEMORY_LIMIT"); }
};

TEST_F(LimitSetting, TheEnvironmentSetsTheFrontEndsLimitAndTheDefaultIsHalfTheMemory)
{
    const std::uint64_t half =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) / 2 * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
    EXPECT_EQ(DefaultMemoryLimit(), half);

    std::uint64_t fromEnvironment = 7;
    unsetenv("QUARNEL_MEMORY_LIMIT");
    EXPECT_FALSE(EnvironmentMemoryLimit(fromEnvironment));
    setenv("QUARNEL_MEMORY_LIMIT", "256M", 1);
    EXPECT_TRUE(EnvironmentMemoryLimit(fromEnvironment));
    EXPECT_EQ(fromEnvironment, 256 * kMiB);
    // A value that is no size, or 0, sets no limit: the default holds.
    for (const char* ignored : {"lots", "0", ""}) {
        setenv("QUARNEL_MEMORY_LIMIT", ignored, 1);
        fromEnvironment = 7;
        EXPECT_FALSE(EnvironmentMemoryLimit(fromEnvironment)) << ignored;
        EXPECT_EQ(fromEnvironment, 7u) << ignored;
    }
}

// The reader takes its limit from the document's options, never from the
// environment, which only the front ends read.
TEST_F(LimitSetting, TheLoadOptionsLimitRefusesALoadAndTheEnvironmentDoesNot)
{
    const Bytes bytes = SamplePicture(3, 64, 64, 8, 3, true).Build();
    TempFile file(bytes);
    CPsdDocument document;
    setenv("QUARNEL_MEMORY_LIMIT", "8K", 1);
    EXPECT_EQ(document.Load(file.WidePath()), LoadResult::kOk);
    document.m_loadOptions.nMemoryLimit = 8 * 1024;
    EXPECT_EQ(document.Load(file.WidePath()), LoadResult::kImageDataFailed);
    EXPECT_EQ(document.m_loadFailure.nLimitBytes, 8 * 1024u);
    EXPECT_GT(document.m_loadFailure.nNeedBytes, 64u * 64 * 3);
    document.m_loadOptions.nMemoryLimit = kMiB;
    EXPECT_EQ(document.Load(file.WidePath()), LoadResult::kOk);
    EXPECT_EQ(document.m_loadFailure.nLimitBytes, 0u) << "each load starts a new record";
}

// Loads of other documents, on other threads, leave a document's record
// alone.
TEST_F(LimitSetting, EachDocumentKeepsItsOwnRecord)
{
    const Bytes bytes = SamplePicture(3, 64, 64, 8, 3, true).Build();
    TempFile file(bytes);
    CPsdDocument document;
    document.m_loadOptions.nMemoryLimit = 8 * 1024;
    ASSERT_EQ(document.Load(file.WidePath()), LoadResult::kImageDataFailed);

    std::thread other([&] {
        CPsdDocument own;
        own.m_loadOptions.nMemoryLimit = 8 * 1024;
        (void)own.Load(CString::FromUtf8("/nonexistent/quarnel.psd"));
        (void)own.Load(file.WidePath());
    });
    other.join();
    EXPECT_EQ(document.m_loadFailure.nLimitBytes, 8 * 1024u);
}

// A budget shared by threads: a claim beyond the limit is refused at once,
// one that fits waits for holders to give back, one that may not wait is
// refused while the budget is taken.
TEST(MemoryBudget, RefusesBeyondTheLimitAndWaitsForWhatFits)
{
    CMemoryBudget budget(1000);
    EXPECT_FALSE(budget.Take(1001, true));
    CMemoryClaim first;
    ASSERT_TRUE(first.Claim(&budget, 700, true));
    CMemoryClaim refused;
    EXPECT_FALSE(refused.Claim(&budget, 400, false));
    EXPECT_EQ(budget.Held(), 700u);

    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        CMemoryClaim second;
        taken = second.Claim(&budget, 400, true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken) << "it waits while the budget is taken";
    first.Release();
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(budget.Held(), 0u) << "each claim gave back what it took";
    EXPECT_LE(budget.Peak(), 1000u);
}

// The document keeps its picture's share of the budget until a later load
// replaces the picture or the document ends; a refused load keeps the
// earlier share, and what the caller will hold beside the picture is
// claimed with it.
TEST(MemoryBudget, TheDocumentsShareFollowsItsPicture)
{
    TempFile small(SamplePicture(3, 10, 10, 8, 3, true).Build());
    TempFile large(SamplePicture(3, 64, 64, 8, 3, true).Build());
    CMemoryBudget budget(1 << 20);
    {
        CPsdDocument document;
        document.m_loadOptions.pBudget = &budget;
        document.m_loadOptions.nCallerBytes = 100;
        ASSERT_EQ(document.Load(small.WidePath()), LoadResult::kOk);
        const std::uint64_t smallShare = 10 * 32 + 100; // rows padded to 32 bytes, and the caller's
        EXPECT_EQ(budget.Held(), smallShare);
        document.m_loadOptions.nCallerBytes = std::uint64_t{1} << 20;
        EXPECT_EQ(document.Load(large.WidePath()), LoadResult::kImageDataFailed);
        EXPECT_EQ(document.m_loadFailure.nLimitBytes, 1u << 20);
        EXPECT_EQ(budget.Held(), smallShare);
        document.m_loadOptions.nCallerBytes = 0;
        ASSERT_EQ(document.Load(large.WidePath()), LoadResult::kOk);
        EXPECT_EQ(budget.Held(), 64u * 192);
    }
    EXPECT_EQ(budget.Held(), 0u);
}

} // namespace
