// The BMP and PNG writers and the all-or-nothing output file, on a bitmap
// made through the graphics calls, independent of the PSD reader.
#include "tools/BitmapExport.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/BmpWriter.h"
#include "tools/OutputFile.h"
#include "tools/PngWriter.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Widths 1 to 4 give every amount of BMP row padding (3, 2, 1, 0 bytes).
class BitmapWriters : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_bitmap.Handle(), nullptr);
        m_bitmap.Paint();
        ASSERT_TRUE(ExportBitmap(m_bitmap.Handle(), m_exported));
    }

    HandMadeBitmap m_bitmap{GetParam(), 3, 2834, 3780};
    ExportedBitmap m_exported;
    ScratchFolder m_folder;
};

TEST_P(BitmapWriters, ExportGivesTopDownRgbRows)
{
    EXPECT_EQ(m_exported.nWidth, GetParam());
    EXPECT_EQ(m_exported.nHeight, 3);
    EXPECT_EQ(m_exported.header.biXPelsPerMeter, 2834);
    EXPECT_EQ(m_exported.header.biYPelsPerMeter, 3780);
    ASSERT_EQ(m_exported.rgb.size(), static_cast<std::size_t>(GetParam()) * 3 * 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < GetParam(); ++x) {
            const BYTE* pixel = m_exported.Row(y) + x * 3;
            EXPECT_EQ(RGB(pixel[0], pixel[1], pixel[2]), HandMadeBitmap::ColorAt(x, y)) << x << ", " << y;
        }
}

TEST_P(BitmapWriters, BmpCarriesTheBitmapHeaderAndRowsBottomUp)
{
    const std::filesystem::path path = m_folder / "out.bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string error;
    EXPECT_TRUE(WriteBmp(file, m_exported, error)) << error;
    std::fclose(file);
    ExpectBmpMatchesBitmap(ReadAllBytes(path), m_bitmap.Handle());
}

TEST_P(BitmapWriters, PngReadsBackWithPixelsAndResolution)
{
    const std::filesystem::path path = m_folder / "out.png";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string error;
    EXPECT_TRUE(WritePng(file, m_exported, error)) << error;
    std::fclose(file);
    ExpectPngMatchesBitmap(path, m_bitmap.Handle());
}

INSTANTIATE_TEST_SUITE_P(Widths, BitmapWriters, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int>& info) { return "Width" + std::to_string(info.param); });

TEST(PngWriter, ZeroResolutionIsKeptAndNegativeResolutionLeavesNoPhys)
{
    ScratchFolder folder;
    struct Case {
        LONG x, y;
        bool bPhys;
    };
    for (const Case& c : {Case{0, 0, true}, Case{-2834, 2834, false}}) {
        HandMadeBitmap bitmap(2, 2, c.x, c.y);
        ExportedBitmap exported;
        ASSERT_TRUE(ExportBitmap(bitmap.Handle(), exported));
        EXPECT_EQ(HasPngResolution(exported), c.bPhys);
        const std::filesystem::path path = folder / "res.png";
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::string error;
        EXPECT_TRUE(WritePng(file, exported, error)) << error;
        std::fclose(file);
        PngPicture picture;
        ASSERT_TRUE(ReadPng(path, picture, error)) << error;
        EXPECT_EQ(picture.bHasResolution, c.bPhys) << c.x;
        if (c.bPhys) {
            EXPECT_EQ(picture.nXPixelsPerUnit, 0u);
            EXPECT_EQ(picture.nResolutionUnit, kPngUnitMetre);
        }
    }
}

TEST(BitmapExport, RefusesNoBitmap)
{
    ExportedBitmap exported;
    EXPECT_FALSE(ExportBitmap(nullptr, exported));
}

TEST(WriterErrors, AFullDeviceIsReported)
{
    FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr)
        GTEST_SKIP() << "no /dev/full here";
    HandMadeBitmap bitmap(64, 64, 1, 1);
    ExportedBitmap exported;
    ASSERT_TRUE(ExportBitmap(bitmap.Handle(), exported));
    // 12 kB of rows overflow the stream's buffer, so the BMP writer itself
    // meets the error; the small compressed PNG may fail only at the flush,
    // which the output file's commit checks.
    std::string error;
    EXPECT_FALSE(WriteBmp(full, exported, error));
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    std::clearerr(full);
    error.clear();
    EXPECT_FALSE(WritePng(full, exported, error) && std::fflush(full) == 0);
    std::fclose(full);
}

// The output file appears whole or not at all.
TEST(OutputFile, ReplacesTheTargetOnlyWhenEverythingWasWritten)
{
    ScratchFolder folder;
    const std::filesystem::path target = folder.Write("picture.bmp", {'o', 'l', 'd'});
    std::string error;

    const bool failed = WriteFileAtomically(
        target,
        [](FILE* file, std::string& writeError) {
            std::fputs("half", file);
            writeError = "stopped half way";
            return false;
        },
        error);
    EXPECT_FALSE(failed);
    EXPECT_EQ(error, "stopped half way");
    EXPECT_EQ(ReadAllBytes(target), (Bytes{'o', 'l', 'd'})) << "the old file stays";
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"picture.bmp"}) << "no temporary file is left";

    EXPECT_TRUE(WriteFileAtomically(
        target, [](FILE* file, std::string&) { return std::fputs("new", file) >= 0; }, error))
        << error;
    EXPECT_EQ(ReadAllBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"picture.bmp"});
}

TEST(OutputFile, ReportsAFolderThatDoesNotExist)
{
    ScratchFolder folder;
    std::string error;
    bool called = false;
    EXPECT_FALSE(WriteFileAtomically(
        folder / "missing" / "picture.png",
        [&](FILE*, std::string&) {
            called = true;
            return true;
        },
        error));
    EXPECT_FALSE(called);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(OutputFile, CannotReplaceAFolder)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "picture.png");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(
        folder / "picture.png", [](FILE* file, std::string&) { return std::fputs("x", file) >= 0; }, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"picture.png"}) << "no temporary file is left";
    EXPECT_TRUE(std::filesystem::is_directory(folder / "picture.png"));
}

} // namespace
