// One picture to a BMP file is written while it loads, band by band into
// the output's temporary file: byte for byte the file that writing the
// whole bitmap gives, whichever way the load goes, and a load that fails
// leaves the output as it was.
#include "imagefile/BmpWriter.h"
#include "tests/support/RleSection.h"
#include "tests/tools/ToolTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRgb = 3;

Bytes NoisePlanes(int width, int height, int channels)
{
    Bytes planes(static_cast<std::size_t>(width) * height * channels);
    std::uint32_t noise = 11;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        planes[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 40 : (noise >> 24) / 2 + (i / width) % 128);
    }
    return planes;
}

// Gives row `from`'s last packed byte to the row behind it, which may be
// the next channel's first: the counts still add up, the row no longer
// decodes on its own.
Bytes SectionWithAShortRow(const Bytes& planes, int width, int height, int from)
{
    int moved = -1;
    int row = 0;
    return RleSection(planes, 3, height, width, [&](int, int, Bytes& packed) {
        if (row == from) {
            moved = packed.back();
            packed.pop_back();
        } else if (row == from + 1) {
            packed.insert(packed.begin(), static_cast<std::uint8_t>(moved));
        }
        ++row;
    });
}

Bytes RgbFile(int width, int height, const Bytes& imageData)
{
    PsdFile file;
    file.header = HeaderBytes(3, static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(width), 8, kRgb);
    file.resources = ResolutionResource(300, 150);
    file.imageData = imageData;
    return file.Build();
}

struct BmpCase {
    const char* what;
    Bytes (*psd)();
};

const BmpCase kCases[] = {
    {"large, every row alone: several threads",
     [] { return RgbFile(1200, 1000, RleImageData(NoisePlanes(1200, 1000, 3), 3, 1000, 1200)); }},
    {"large, a row short: the load starts over",
     [] { return RgbFile(1200, 1000, SectionWithAShortRow(NoisePlanes(1200, 1000, 3), 1200, 1000, 5)); }},
    {"large, a row short across channels: the whole block",
     [] { return RgbFile(1200, 1000, SectionWithAShortRow(NoisePlanes(1200, 1000, 3), 1200, 1000, 999)); }},
    {"small with padded rows: one thread", [] { return RgbPsdOfSize(301, 203, 4); }},
    {"raw samples", [] { return RgbFile(257, 129, RawImageData(NoisePlanes(257, 129, 3))); }},
    {"16 bits: the whole bitmap", [] { return RgbPsdOfDepth(16); }},
};

TEST(BmpWhileLoading, WritesTheFileOfTheWholeBitmap)
{
    for (const BmpCase& c : kCases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string input = folder.Write("in.psd", c.psd()).string();
        CPsdDocument whole;
        ASSERT_EQ(whole.Load(CString::FromUtf8(input)), LoadResult::kOk);
        const std::filesystem::path expected = folder / "expected.bmp";
        {
            FILE* file = std::fopen(expected.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::string error;
            EXPECT_TRUE(imagefile::WriteBmp(file, *whole.m_hBitmap, error)) << error;
            std::fclose(file);
        }
        const std::filesystem::path output = folder / "out.bmp";
        const CommandRun run = RunCommand({"-q", input, output.string()});
        ASSERT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
        EXPECT_EQ(ReadAllBytes(output), ReadAllBytes(expected));
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"expected.bmp", "in.psd", "out.bmp"}));
    }
}

// Data cut off fails part way through the bands: the output keeps its old
// bytes, no temporary file stays, and the lines are the usual ones.
TEST(BmpWhileLoading, AFailedLoadLeavesTheOutputAsItWas)
{
    const Bytes section = RleImageData(NoisePlanes(1200, 1000, 3), 3, 1000, 1200);
    for (const std::size_t cut : {section.size() - 500, section.size() / 2}) {
        SCOPED_TRACE(cut);
        ScratchFolder folder;
        const std::string input = folder.Write("in.psd", RgbFile(1200, 1000, Prefix(section, cut))).string();
        const std::filesystem::path output = folder.Write("out.bmp", Bytes{1, 2, 3});
        const CommandRun run = RunCommand({input, output.string()});
        EXPECT_EQ(run.nExit, RenderExit::kFailed);
        EXPECT_EQ(run.strOut.rfind(input + ": load result " + std::to_string(LoadResult::kTruncatedImageData), 0), 0u)
            << run.strOut;
        EXPECT_EQ(run.strErr.rfind("quarnel-render: " + output.string() + " not written: the last load failed (", 0),
                  0u)
            << run.strErr;
        EXPECT_EQ(ReadAllBytes(output), (Bytes{1, 2, 3}));
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.psd", "out.bmp"}));
    }
}

// An output that cannot be opened is found out before the load; the
// picture is still loaded first and the error given after its line.
TEST(BmpWhileLoading, AnOutputThatCannotBeOpenedIsReportedAfterTheLoad)
{
    ScratchFolder folder;
    const std::string input = folder.Write("in.psd", RgbPsdOfSize(301, 203, 1)).string();
    const std::string output = (folder / "missing" / "out.bmp").string();
    const CommandRun run = RunCommand({input, output});
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    EXPECT_EQ(run.strOut, input + ": load result 0 (picture loaded)\n");
    EXPECT_EQ(run.strErr.rfind("quarnel-render: " + output + " not written: ", 0), 0u) << run.strErr;
}

} // namespace
