// The BMP and PNG writers on bitmaps made through the graphics calls,
// independent of the PSD reader: every file reads back with the bitmap's
// pixels and resolution.
#include "tests/tools/ToolTestSupport.h"
#include "tools/BmpWriter.h"
#include "tools/PngRowFilter.h"
#include "tools/PngWriter.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <set>

namespace {

bool WritePngFile(const std::filesystem::path& path, const GdiBitmap& bitmap, const PngOptions& options,
                  std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = WritePng(file, bitmap, options, error);
    return std::fclose(file) == 0 && ok;
}

// Widths 1 to 4 give every amount of BMP row padding (3, 2, 1, 0 bytes).
class BitmapWriters : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_bitmap.Handle(), nullptr);
        m_bitmap.Paint();
    }

    HandMadeBitmap m_bitmap{GetParam(), 3, 2834, 3780};
    ScratchFolder m_folder;
};

TEST_P(BitmapWriters, BmpCarriesTheBitmapHeaderAndRowsBottomUp)
{
    const std::filesystem::path path = m_folder / "out.bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string error;
    EXPECT_TRUE(WriteBmp(file, *m_bitmap.Handle(), error)) << error;
    std::fclose(file);
    ExpectBmpMatchesBitmap(ReadAllBytes(path), m_bitmap.Handle());
}

TEST_P(BitmapWriters, PngReadsBackWithPixelsAndResolution)
{
    const std::filesystem::path path = m_folder / "out.png";
    std::string error;
    EXPECT_TRUE(WritePngFile(path, *m_bitmap.Handle(), PngOptions{}, error)) << error;
    ExpectPngMatchesBitmap(path, m_bitmap.Handle());
}

INSTANTIATE_TEST_SUITE_P(Widths, BitmapWriters, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int>& info) { return "Width" + std::to_string(info.param); });

// A picture whose rows each favour another filter, in a cycle of six:
// noise; the row above copied for half its width and then its last pixel
// repeated (paeth); flat (none); a ramp of step 1 (sub); the same ramp one
// lower, each byte the average of its left and upper neighbours (average);
// a copy of the row above (up).
void PaintRowsForEveryFilter(HBITMAP bitmap)
{
    std::uint32_t noise = 12345;
    const std::size_t n = static_cast<std::size_t>(bitmap->nWidth) * 3;
    for (LONG y = 0; y < bitmap->nHeight; ++y) {
        BYTE* row = bitmap->Row(y);
        const BYTE* above = y > 0 ? bitmap->Row(y - 1) : nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            noise = noise * 1103515245u + 12345u;
            const std::size_t pixel = i / 3;
            switch (y % 6) {
            case 0: row[i] = static_cast<BYTE>(noise >> 24); break;
            case 1: row[i] = i < n / 2 ? above[i] : row[i - 3]; break;
            case 2: row[i] = 0; break;
            case 3: row[i] = static_cast<BYTE>(pixel + 1); break;
            case 4: row[i] = static_cast<BYTE>(pixel); break;
            default: row[i] = above[i]; break;
            }
        }
    }
}

struct PngLayout {
    std::set<int> filterTypes; // of the rows
    int nIdatChunks = 0;
};

PngLayout LayoutOf(const Bytes& png, std::size_t width, std::size_t height)
{
    PngLayout layout;
    Bytes stream;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length =
            static_cast<std::size_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                        png.begin() + static_cast<std::ptrdiff_t>(at) + 8) == "IDAT") {
            stream.insert(stream.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
            ++layout.nIdatChunks;
        }
        at += 12 + length;
    }
    const std::size_t rowBytes = 1 + width * 3;
    Bytes rows(rowBytes * height);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor, stream.data(), stream.size(), rows.data(), rows.size(), nullptr);
    libdeflate_free_decompressor(decompressor);
    if (result == LIBDEFLATE_SUCCESS)
        for (std::size_t y = 0; y < height; ++y)
            layout.filterTypes.insert(rows[y * rowBytes]);
    return layout;
}

struct PngCase {
    const char* szName;
    int nWidth;
    int nHeight;
    int nLevel;
    unsigned nThreads;
    int nIdatChunks;
};

// The listing names the case, not its bytes.
void PrintTo(const PngCase& c, std::ostream* os)
{
    *os << c.szName;
}

class PngWriterCases : public testing::TestWithParam<PngCase> {};

// Large pictures are compressed in chunks on several threads, each chunk
// primed with the bytes before it and written as an IDAT chunk of its own;
// the file must not depend on the number of threads.
TEST_P(PngWriterCases, EveryFilterTypeReadsBackThroughLibpng)
{
    const PngCase& c = GetParam();
    HandMadeBitmap bitmap(c.nWidth, c.nHeight, 3937, 3937);
    ASSERT_NE(bitmap.Handle(), nullptr);
    PaintRowsForEveryFilter(bitmap.Handle());
    ScratchFolder folder;
    std::string error;
    ASSERT_TRUE(WritePngFile(folder / "one.png", *bitmap.Handle(), PngOptions{c.nLevel, 1}, error)) << error;
    ASSERT_TRUE(WritePngFile(folder / "many.png", *bitmap.Handle(), PngOptions{c.nLevel, c.nThreads}, error)) << error;
    ExpectPngMatchesBitmap(folder / "many.png", bitmap.Handle());
    const Bytes png = ReadAllBytes(folder / "many.png");
    EXPECT_EQ(png, ReadAllBytes(folder / "one.png")) << "threads change the file";
    const PngLayout layout = LayoutOf(png, static_cast<std::size_t>(c.nWidth), static_cast<std::size_t>(c.nHeight));
    if (c.nHeight >= 6)
        EXPECT_EQ(layout.filterTypes, (std::set<int>{0, 1, 2, 3, 4}));
    else
        EXPECT_FALSE(layout.filterTypes.empty()) << "the stream does not inflate";
    EXPECT_EQ(layout.nIdatChunks, c.nIdatChunks);
}

// A chunk holds 1 MiB of filtered rows (at least one row) and is primed with
// the 32 KiB before it, which may span many short rows or part of one long row.
INSTANTIATE_TEST_SUITE_P(Sizes, PngWriterCases,
                         testing::Values(PngCase{"SmallFastest", 40, 24, kMinPngLevel, 4, 1},
                                         PngCase{"SmallDefault", 40, 24, kDefaultPngLevel, 4, 1},
                                         PngCase{"SmallSmallest", 40, 24, kMaxPngLevel, 4, 1},
                                         // 3 million pixels, a sixth of them noise: 9 chunks of 139 rows.
                                         PngCase{"LargeRunsOnly", 2500, 1200, 1, 8, 9},
                                         PngCase{"LargeDefault", 2500, 1200, kDefaultPngLevel, 3, 9},
                                         PngCase{"LargeBothWays", 2500, 1200, 7, 2, 9},
                                         // Fewer chunks than threads; with 2 or 3 threads the slots are reused.
                                         PngCase{"LargeManyThreads", 2500, 1200, kDefaultPngLevel, 64, 9},
                                         // Two pixels wide: 149796 rows a chunk, primed by 4682 of them.
                                         PngCase{"Narrow", 2, 300000, kDefaultPngLevel, 4, 3},
                                         // A row over 1 MiB: one a chunk, primed by the end of the one above.
                                         PngCase{"Wide", 400000, 3, kDefaultPngLevel, 4, 3}),
                         [](const testing::TestParamInfo<PngCase>& info) { return std::string(info.param.szName); });

// Gray marks of one 24 x 24 tile stamped over the right quarter of a white
// picture 4000 pixels wide, so that every chunk (87 rows) begins with more
// than 8 KiB of white. Runs alone cannot reach the tile's earlier copies.
void PaintTilesOnWhite(HBITMAP bitmap)
{
    const std::size_t n = static_cast<std::size_t>(bitmap->nWidth) * 3;
    for (LONG y = 0; y < bitmap->nHeight; ++y) {
        BYTE* row = bitmap->Row(y);
        std::fill(row, row + n, BYTE{255});
        for (std::size_t x = n * 3 / 4 / 3; x + 24 <= n / 3; x += 29 + static_cast<std::size_t>(y / 24 % 5)) {
            for (std::size_t dx = 0; dx < 24; ++dx) {
                const auto mark = static_cast<BYTE>((dx * 37 + static_cast<std::size_t>(y % 24) * 11) % 160);
                std::fill(row + (x + dx) * 3, row + (x + dx) * 3 + 3, mark);
            }
        }
    }
}

// The default level judges each chunk by samples; samples that are all the
// same byte tell nothing, and such a chunk must still get the full search.
TEST(PngWriter, ChunksThatBeginFlatStillGetTheFullSearch)
{
    HandMadeBitmap bitmap(4000, 348, 3937, 3937);
    ASSERT_NE(bitmap.Handle(), nullptr);
    PaintTilesOnWhite(bitmap.Handle());
    ScratchFolder folder;
    std::string error;
    ASSERT_TRUE(WritePngFile(folder / "runs.png", *bitmap.Handle(), PngOptions{kMinPngLevel, 3}, error)) << error;
    ASSERT_TRUE(WritePngFile(folder / "one.png", *bitmap.Handle(), PngOptions{kDefaultPngLevel, 1}, error)) << error;
    ASSERT_TRUE(WritePngFile(folder / "many.png", *bitmap.Handle(), PngOptions{kDefaultPngLevel, 3}, error)) << error;
    ExpectPngMatchesBitmap(folder / "many.png", bitmap.Handle());
    const Bytes png = ReadAllBytes(folder / "many.png");
    EXPECT_EQ(png, ReadAllBytes(folder / "one.png")) << "threads change the file";
    EXPECT_EQ(LayoutOf(png, 4000, 348).nIdatChunks, 4);
    const std::size_t runs = ReadAllBytes(folder / "runs.png").size();
    EXPECT_LT(png.size() * 10, runs * 9) << png.size() << " bytes against " << runs << " by runs alone";
}

// The writer holds a few chunks, never a copy of the picture: what it holds
// grows with the threads and the width, not with the height.
TEST(PngWriter, HoldsAFewChunksWhateverTheHeight)
{
    struct Case {
        const char* what;
        LONG nWidth;
        unsigned nThreads;
    };
    for (const Case& c : {Case{"photo width, one thread", 4096, 1}, Case{"photo width, four threads", 4096, 4},
                          Case{"wide rows, eight threads", 100000, 8}}) {
        SCOPED_TRACE(c.what);
        const PngOptions options{kDefaultPngLevel, c.nThreads};
        const std::uint64_t held = PngWriterBytes(c.nWidth, 80000, options);
        EXPECT_EQ(held, PngWriterBytes(c.nWidth, 20000, options));
        const std::uint64_t shorterBytes = static_cast<std::uint64_t>(c.nWidth) * 3 * 20000;
        EXPECT_LT(held * 10, shorterBytes);
        if (c.nThreads > 1) {
            EXPECT_LT(PngWriterBytes(c.nWidth, 20000, PngOptions{kDefaultPngLevel, 1}), held)
                << "threads hold more chunks";
        }
    }
}

TEST(PngWriter, ZeroResolutionIsKeptAndNegativeResolutionLeavesNoPhys)
{
    ScratchFolder folder;
    struct Case {
        LONG x, y;
        bool bPhys;
    };
    for (const Case& c : {Case{0, 0, true}, Case{-2834, 2834, false}}) {
        SCOPED_TRACE(c.x);
        HandMadeBitmap bitmap(2, 2, c.x, c.y);
        EXPECT_EQ(HasPngResolution(*bitmap.Handle()), c.bPhys);
        std::string error;
        EXPECT_TRUE(WritePngFile(folder / "res.png", *bitmap.Handle(), PngOptions{}, error)) << error;
        PngPicture picture;
        ASSERT_TRUE(ReadPng(folder / "res.png", picture, error)) << error;
        EXPECT_EQ(picture.bHasResolution, c.bPhys);
        if (c.bPhys) {
            EXPECT_EQ(picture.nXPixelsPerUnit, 0u);
            EXPECT_EQ(picture.nResolutionUnit, kPngUnitMetre);
        }
    }
}

TEST(PngWriter, RefusesALevelOutOfRange)
{
    HandMadeBitmap bitmap(2, 2, 0, 0);
    ScratchFolder folder;
    for (const int level : {kMinPngLevel - 1, kMaxPngLevel + 1}) {
        std::string error;
        EXPECT_FALSE(WritePngFile(folder / "x.png", *bitmap.Handle(), PngOptions{level, 1}, error)) << level;
        EXPECT_NE(error.find("level"), std::string::npos) << error;
    }
}

TEST(WriterErrors, AFullDeviceIsReported)
{
    FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr)
        GTEST_SKIP() << "no /dev/full here";
    HandMadeBitmap bitmap(64, 64, 1, 1);
    // 12 kB of pixels overflow the stream's buffer, so the BMP writer itself
    // meets the error; the small compressed PNG may fail only at the flush,
    // which the output file's commit checks.
    std::string error;
    EXPECT_FALSE(WriteBmp(full, *bitmap.Handle(), error));
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    std::clearerr(full);
    error.clear();
    EXPECT_FALSE(WritePng(full, *bitmap.Handle(), PngOptions{}, error) && std::fflush(full) == 0);
    std::clearerr(full);
    // A picture of many chunks meets the error while threads still compress
    // the chunks after it: the writer stops them and reports the error.
    HandMadeBitmap large(2500, 1200, 1, 1);
    PaintRowsForEveryFilter(large.Handle());
    error.clear();
    EXPECT_FALSE(WritePng(full, *large.Handle(), PngOptions{kDefaultPngLevel, 4}, error));
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    std::fclose(full);
}

} // namespace
