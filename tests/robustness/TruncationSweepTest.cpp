// Every prefix of a few sample files, loaded on a fresh document and on one
// that holds a picture: each gives a failure code of the table, never 0, and
// asks for no more memory than the whole file does.
#include "psd/LoadResult.h"
#include "tests/robustness/MeasuredLoad.h"
#include "tests/support/SampleFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>

namespace {

struct SweptFile {
    const char* name;
    PsdFile file;
};

void PrintTo(const SweptFile& swept, std::ostream* out)
{
    *out << swept.name;
}

const SweptFile kSweptFiles[] = {
    {"RunLengthRgbWithEveryResource", SamplePicture(3, 3, 2, 8, 3, true)},
    {"RawIndexed", SamplePicture(1, 3, 2, 8, 2, false)},
    {"RunLengthCmyk16", SamplePicture(4, 3, 2, 16, 4, true)},
    {"RawLab16", SamplePicture(3, 3, 2, 16, 9, false)},
    {"LayeredRgb8WithoutComposite", LayeredSample(3, 8)},
    {"LayeredGray16WithoutComposite", LayeredSample(1, 16)},
};

bool IsFailureCode(int code)
{
    return code >= LoadResult::kCannotShow && code <= LoadResult::kBadHeader;
}

class TruncatedFiles : public testing::TestWithParam<SweptFile> {};

TEST_P(TruncatedFiles, FailAtEveryByteWithinTheWholeFilesMemory)
{
    const Bytes whole = GetParam().file.Build();
    CPsdDocument reference;
    const MeasuredLoad full = LoadMeasured(reference, whole);
    ASSERT_EQ(full.nResult, LoadResult::kOk);

    for (std::size_t length = 0; length < whole.size(); ++length) {
        const Bytes prefix = Prefix(whole, length);
        CPsdDocument fresh;
        const MeasuredLoad first = LoadMeasured(fresh, prefix);
        EXPECT_TRUE(IsFailureCode(first.nResult)) << "cut at " << length << ": " << first.nResult;
        EXPECT_LE(first.memory.nPeak, full.memory.nPeak) << "cut at " << length;

        CPsdDocument used;
        ASSERT_EQ(LoadMeasured(used, whole).nResult, LoadResult::kOk);
        const MeasuredLoad second = LoadMeasured(used, prefix);
        EXPECT_TRUE(IsFailureCode(second.nResult)) << "second load, cut at " << length << ": " << second.nResult;
        EXPECT_LE(second.memory.nPeak, full.memory.nPeak) << "second load, cut at " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(SampleFiles, TruncatedFiles, testing::ValuesIn(kSweptFiles),
                         [](const testing::TestParamInfo<SweptFile>& info) { return std::string(info.param.name); });

// The sample files that the fuzzer starts from load as their kind says.
TEST(SampleFiles, LoadWithTheirKindsCodes)
{
    for (const SampleFile& sample : SampleFiles()) {
        CPsdDocument document;
        const MeasuredLoad load = LoadMeasured(document, sample.bytes);
        int expected = LoadResult::kOk;
        if (sample.name.starts_with("bitmap1") || sample.name.starts_with("rgb32"))
            expected = LoadResult::kNoDisplayBitmap;
        else if (sample.name == "rgb8-compression2")
            expected = LoadResult::kZipCompression;
        else if (sample.name == "rgb8-compression3")
            expected = LoadResult::kZipPredictionCompression;
        else if (sample.name == "rgb8-compression4")
            expected = LoadResult::kUnknownCompression;
        EXPECT_EQ(load.nResult, expected) << sample.name;
        EXPECT_LE(load.memory.nPeak, kFewMegabytes) << sample.name;
    }
}

// The corpus's damaged files, refused within the same bound as the
// project's own.
TEST(CorpusDamagedFiles, AreRefusedWithinAFewMegabytes)
{
    const std::filesystem::path folder = std::filesystem::path(QUARNEL_CORPUS_DIR) / "damaged";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no shared corpus at " << folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CPsdDocument document;
        const MeasuredLoad load = LoadMeasured(document, bytes);
        EXPECT_TRUE(IsFailureCode(load.nResult)) << entry.path() << ": " << load.nResult;
        EXPECT_LE(load.memory.nLargest, kFewMegabytes) << entry.path();
        EXPECT_LE(load.memory.nPeak, kFewMegabytes) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace

namespace {

// The bound above means something only if the counter sees the document's
// buffers: a picture's sample block and display bitmap pass through it.
TEST(AllocationCounter, SeesThePicturesBuffers)
{
    CPsdDocument document;
    const MeasuredLoad load = LoadMeasured(document, SamplePicture(3, 100, 100, 8, 3, true).Build());
    ASSERT_EQ(load.nResult, LoadResult::kOk);
    EXPECT_GE(load.memory.nLargest, 3u * 100 * 100);
    EXPECT_GE(load.memory.nPeak, 2u * 3 * 100 * 100);
}

} // namespace
