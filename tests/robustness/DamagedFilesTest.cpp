// The regression table: small damaged files, each with the load result it
// must give on a fresh document, and the bound on the memory the load may
// ask for. Damage found by fuzzing joins the table as the smallest file that
// shows it.
#include "psd/LoadResult.h"
#include "tests/robustness/MeasuredLoad.h"
#include "tests/support/SampleFiles.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct DamagedFile {
    const char* name;
    std::function<Bytes()> make;
    int nExpected;
};

// Names the case in test listings instead of printing its bytes.
void PrintTo(const DamagedFile& damaged, std::ostream* out)
{
    *out << damaged.name;
}

// A file of a header and three empty sections, then the image data bytes.
Bytes HeaderOnly(int channels, std::uint32_t height, std::uint32_t width, int depth, int mode, const Bytes& imageData)
{
    PsdFile file;
    file.header = HeaderBytes(channels, height, width, depth, mode);
    file.imageData = imageData;
    return file.Build();
}

// The sections of a small RGB file up to the layer section, with the given
// section bytes in their place (each with its own length field).
Bytes WithSections(const Bytes& colorModeData, const Bytes& resources, const Bytes& layers, const Bytes& imageData)
{
    ByteWriter w;
    w.Append(HeaderBytes(3, 2, 2, 8, 3)).Append(colorModeData).Append(resources).Append(layers).Append(imageData);
    return w.Get();
}

const Bytes kEmptySection = {0, 0, 0, 0};
const Bytes kMaxLength = {0x7F, 0xFF, 0xFF, 0xFF};
const Bytes kRawRgb2x2 = RawImageData(SamplePlanes(12));

// A run-length RGB file of 40 x 30 pixels cut after keep bytes of its image
// data section.
Bytes RunLengthCut(std::size_t keep)
{
    PsdFile file = SamplePicture(3, 40, 30, 8, 3, true);
    file.imageData = Prefix(file.imageData, keep);
    return file.Build();
}

const DamagedFile kDamagedFiles[] = {
    // The corpus's damaged kinds, as the project's own fixtures.
    {"ResourceBlockOfSizeMinusOne",
     [] {
         // A data size of -1 leaves the block's bytes to the walk, which
         // takes them 4 at a time for signatures and oversteps the end.
         ByteWriter resources;
         resources.Append(ResourceBlockDeclaring(1028, 0xFFFFFFFF, {})).Repeat(0x1C, 30);
         PsdFile file;
         file.resources = resources.Get();
         return file.Build();
     },
     LoadResult::kBadImageResources},
    {"RunLengthDataEndsInsideARow", [] { return RunLengthCut(1200); }, LoadResult::kTruncatedImageData},
    {"RunLengthDataTooShortForAnyPicture", [] { return RunLengthCut(2 + 180 + 20); }, LoadResult::kTruncatedImageData},
    {"TinyFileClaimsHugeRgbPicture",
     [] {
         return HeaderOnly(3, 30000, 30000, 8, 3, {0, 0});
     },
     LoadResult::kImageDataFailed},

    // Pictures larger than the file can hold.
    {"TinyFileClaimsHugeGrayPicture", [] { return HeaderOnly(1, 30000, 30000, 8, 1, Bytes(60, 0)); },
     LoadResult::kTruncatedImageData},
    {"TinyFileClaimsHugeRunLengthPicture",
     [] { return HeaderOnly(1, 30000, 30000, 8, 1, ByteWriter().U16(1).Repeat(0x81, 60).Get()); },
     LoadResult::kTruncatedImageData},
    {"TinyFileClaimsHuge16BitPicture", [] { return HeaderOnly(1, 30000, 30000, 16, 1, Bytes(60, 0)); },
     LoadResult::kTruncatedImageData},
    {"TinyFileClaimsHugeOneBitPicture", [] { return HeaderOnly(1, 30000, 30000, 1, 0, Bytes(60, 0)); },
     LoadResult::kTruncatedImageData},
    {"RawSectionFarBeyondTheFile", [] { return HeaderOnly(3, 2000, 2000, 8, 3, RawImageData(SamplePlanes(50))); },
     LoadResult::kTruncatedImageData},
    {"NegativeWidth", [] { return HeaderOnly(3, 2, 0xFFFFFFFE, 8, 3, kRawRgb2x2); }, LoadResult::kImageDataFailed},
    {"NegativeChannelCount", [] { return HeaderOnly(0xFFFF, 2, 2, 8, 3, kRawRgb2x2); }, LoadResult::kImageDataFailed},
    // Found by fuzzing: products of the header's sizes that overflow 64 bits
    // (a depth of 4096 is 512 bytes a sample).
    {"RowBytesTimesHeightBeyond64Bits",
     [] {
         return HeaderOnly(0x0421, 0x3842494D, 0x03ED0300, 4096, 3, {0, 0});
     },
     LoadResult::kImageDataFailed},
    {"ChannelBytesTimesChannelsBeyond64Bits",
     [] {
         return HeaderOnly(2, 1000000, 0x7FFFFFFF, 8 * 4095, 3, {0, 0});
     },
     LoadResult::kImageDataFailed},
    {"RowCountsBeyond32Bits",
     [] {
         return HeaderOnly(0x7FFF, 0x7FFFFFFF, 1, 1, 0, {0, 1});
     },
     LoadResult::kImageDataFailed},

    // Section lengths of 2 GiB in a file of a few bytes.
    {"ColourModeDataLengthMax", [] { return WithSections(kMaxLength, kEmptySection, kEmptySection, kRawRgb2x2); },
     LoadResult::kBadColorModeData},
    {"ImageResourcesLengthMax", [] { return WithSections(kEmptySection, kMaxLength, kEmptySection, kRawRgb2x2); },
     LoadResult::kBadImageResources},
    {"LayerSectionLengthMax", [] { return WithSections(kEmptySection, kEmptySection, kMaxLength, kRawRgb2x2); },
     LoadResult::kTruncatedImageData},
    {"LayerSectionLengthMostNegative",
     [] {
         return WithSections(kEmptySection, kEmptySection, {0x80, 0, 0, 0}, kRawRgb2x2);
     },
     LoadResult::kBadLayerSection},
    {"AlphaNamesDeclaredAt2GiB",
     [] {
         PsdFile file;
         file.resources = ResourceBlockDeclaring(1006, 0x7FFFFFFE, ByteWriter().U8(4).Text("Mask").Get());
         return file.Build();
     },
     LoadResult::kBadImageResources},
    {"UnknownResourceBeyondTheSection",
     [] {
         PsdFile file;
         file.resources = ResourceBlockDeclaring(1039, 0x7FFFFFF0, {1, 2, 3, 4});
         return file.Build();
     },
     LoadResult::kBadImageResources},

    // Sections that end inside their own fields.
    {"FileEndsInsideTheHeader", [] { return Prefix(SamplePicture(3, 2, 2, 8, 3, false).Build(), 25); },
     LoadResult::kBadHeader},
    {"FileEndsInsideTheCompressionCode", [] { return HeaderOnly(3, 2, 2, 8, 3, {0}); },
     LoadResult::kTruncatedImageData},
    {"FileEndsBeforeTheImageData", [] { return HeaderOnly(3, 2, 2, 8, 3, {}); }, LoadResult::kTruncatedImageData},
    {"ResourceSectionLongerThanTheFile",
     [] {
         // The walk ends with the file, inside a thumbnail's fields.
         ByteWriter w;
         w.Append(HeaderBytes(3, 2, 2, 8, 3)).Append(kEmptySection).U32(268);
         w.Append(ResourceBlockBytes(1005, Bytes(16, 0))).Append(Prefix(ResourceBlockBytes(1033, Bytes(32, 1)), 30));
         return w.Get();
     },
     LoadResult::kBadImageResources},
    {"FileEndsInsideAResource",
     [] {
         const Bytes block = ResolutionResource(72, 72);
         ByteWriter w;
         w.Append(HeaderBytes(3, 2, 2, 8, 3)).Append(kEmptySection).U32(static_cast<std::uint32_t>(block.size()));
         w.Append(Prefix(block, block.size() - 5));
         return w.Get();
     },
     LoadResult::kBadImageResources},

    // Damage that the reader takes in its stride.
    {"ThumbnailShorterThanItsHeader",
     [] {
         // Its 28 bytes of fields run on into the following sections, and
         // the walk steps back to the block's end.
         PsdFile file = SamplePicture(3, 4, 4, 8, 3, false);
         file.resources = ResourceBlockBytes(1036, {1, 2});
         return file.Build();
     },
     LoadResult::kOk},
    {"RunLengthRunsPastTheLastChannel",
     [] {
         // One 128-byte repeat for a picture of 4 bytes.
         return HeaderOnly(1, 2, 2, 8, 1, ByteWriter().U16(1).U16(2).U16(2).U8(0x81).U8(9).Get());
     },
     LoadResult::kOk},
    {"IndexedWithoutPalette",
     [] {
         return HeaderOnly(1, 2, 2, 8, 2, RawImageData({1, 2, 3, 4}));
     },
     LoadResult::kCannotShow},
    {"DepthZeroOnAFreshDocument",
     [] {
         return HeaderOnly(3, 2, 2, 0, 3, {0, 0});
     },
     LoadResult::kNoDisplayBitmap},
};

class DamagedFiles : public testing::TestWithParam<DamagedFile> {};

TEST_P(DamagedFiles, GiveTheirCodeWithinAFewMegabytes)
{
    const DamagedFile& damaged = GetParam();
    CPsdDocument document;
    const MeasuredLoad load = LoadMeasured(document, damaged.make());
    EXPECT_EQ(load.nResult, damaged.nExpected) << LoadResult::Meaning(load.nResult);
    EXPECT_LE(load.memory.nLargest, kFewMegabytes);
    EXPECT_LE(load.memory.nPeak, kFewMegabytes);
}

TEST_P(DamagedFiles, LoadedAfterAPictureKeepTheirBound)
{
    const DamagedFile& damaged = GetParam();
    CPsdDocument document;
    ASSERT_EQ(LoadMeasured(document, SamplePicture(3, 4, 4, 8, 3, true).Build()).nResult, LoadResult::kOk);
    const MeasuredLoad load = LoadMeasured(document, damaged.make());
    if (damaged.nExpected != LoadResult::kOk) {
        EXPECT_NE(load.nResult, LoadResult::kOk);
    }
    EXPECT_LE(load.memory.nLargest, kFewMegabytes);
    EXPECT_LE(load.memory.nPeak, kFewMegabytes);
}

INSTANTIATE_TEST_SUITE_P(RegressionTable, DamagedFiles, testing::ValuesIn(kDamagedFiles),
                         [](const testing::TestParamInfo<DamagedFile>& info) { return std::string(info.param.name); });

} // namespace
