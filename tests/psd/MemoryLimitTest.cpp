// The memory limit's settings: sizes as users write them, the order in
// which the set value, the environment and the default count, and a record
// of refusals that each thread keeps for itself.
#include "psd/MemoryLimit.h"

#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/SampleFiles.h"
#include "tests/support/TempFile.h"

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
    void TearDown() override
    {
        SetLoadMemoryLimit(0);
        unsetenv("QUARNEL_MEMORY_LIMIT");
    }
};

TEST_F(LimitSetting, SetValueThenEnvironmentThenHalfThePhysicalMemory)
{
    unsetenv("QUARNEL_MEMORY_LIMIT");
    const std::uint64_t half =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) / 2 * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
    EXPECT_EQ(LoadMemoryLimit(), half);

    setenv("QUARNEL_MEMORY_LIMIT", "256M", 1);
    EXPECT_EQ(LoadMemoryLimit(), 256 * kMiB);
    SetLoadMemoryLimit(1000);
    EXPECT_EQ(LoadMemoryLimit(), 1000u);
    SetLoadMemoryLimit(0);
    EXPECT_EQ(LoadMemoryLimit(), 256 * kMiB);

    // A value that is no size, or 0, leaves the default, and the converter
    // asks the same question to tell whether the user set a limit.
    for (const char* ignored : {"lots", "0", ""}) {
        setenv("QUARNEL_MEMORY_LIMIT", ignored, 1);
        EXPECT_EQ(LoadMemoryLimit(), half) << ignored;
        std::uint64_t fromEnvironment = 7;
        EXPECT_FALSE(EnvironmentMemoryLimit(fromEnvironment)) << ignored;
        EXPECT_EQ(fromEnvironment, 7u) << ignored;
    }
}

TEST_F(LimitSetting, TheEnvironmentsLimitRefusesALoad)
{
    const Bytes bytes = SamplePicture(3, 64, 64, 8, 3, true).Build();
    TempFile file(bytes);
    CPsdDocument document;
    setenv("QUARNEL_MEMORY_LIMIT", "8K", 1);
    EXPECT_EQ(document.Load(file.WidePath()), LoadResult::kImageDataFailed);
    setenv("QUARNEL_MEMORY_LIMIT", "1M", 1);
    EXPECT_EQ(document.Load(file.WidePath()), LoadResult::kOk);
}

// Loads on other threads, refused or not, leave this thread's record alone.
TEST_F(LimitSetting, EachThreadKeepsItsOwnRecord)
{
    const Bytes bytes = SamplePicture(3, 64, 64, 8, 3, true).Build();
    TempFile file(bytes);
    SetLoadMemoryLimit(8 * 1024);
    CPsdDocument document;
    ASSERT_EQ(document.Load(file.WidePath()), LoadResult::kImageDataFailed);
    ASSERT_TRUE(LastLoadExceededMemoryLimit());

    bool otherExceeded = true;
    std::thread other([&] {
        CPsdDocument own;
        (void)own.Load(CString::FromUtf8("/nonexistent/quarnel.psd"));
        otherExceeded = LastLoadExceededMemoryLimit();
    });
    other.join();
    EXPECT_FALSE(otherExceeded);
    EXPECT_TRUE(LastLoadExceededMemoryLimit());
}

} // namespace
