// The BMP and PNG writers on plain pictures, independent of the PSD reader
// and the platform: every file reads back with the picture's pixels and
// resolution, and the PNG file does not depend on the threads that made it.
#include "imagefile/BmpWriter.h"
#include "imagefile/PngRowFilter.h"
#include "imagefile/PngWriter.h"
#include "tests/imagefile/WriterTestSupport.h"
#include "tests/support/PictureFileChecks.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <set>

namespace {

using imagefile::kDefaultPngLevel;
using imagefile::kMaxPngLevel;
using imagefile::kMinPngLevel;
using imagefile::PngOptions;

bool WritePngFile(const std::filesystem::path& path, const pixels::Picture& picture, const PngOptions& options,
                  std::string& error)
{
    return WriteFileWith(
        path, [&](FILE* file, std::string& e) { return imagefile::WritePng(file, picture, options, e); }, error);
}

bool WriteBmpFile(const std::filesystem::path& path, const pixels::Picture& picture, std::string& error)
{
    return WriteFileWith(
        path, [&](FILE* file, std::string& e) { return imagefile::WriteBmp(file, picture, e); }, error);
}

// Widths 1 to 4 give every amount of BMP row padding (3, 2, 1, 0 bytes).
class PictureWriters : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_picture, nullptr);
        PaintDistinctPixels(*m_picture);
    }

    std::unique_ptr<pixels::Picture> m_picture = MakeTestPicture(GetParam(), 3, 2834, 3780);
};

TEST_P(PictureWriters, BmpCarriesTheHeadersAndRowsBottomUp)
{
    const std::filesystem::path path = ScratchPath("out.bmp");
    std::string error;
    EXPECT_TRUE(WriteBmpFile(path, *m_picture, error)) << error;
    ExpectBmpMatchesPicture(ReadAllBytes(path), *m_picture);
}

TEST_P(PictureWriters, PngReadsBackWithPixelsAndResolution)
{
    const std::filesystem::path path = ScratchPath("out.png");
    std::string error;
    EXPECT_TRUE(WritePngFile(path, *m_picture, PngOptions{}, error)) << error;
    ExpectPngMatchesPicture(path, *m_picture);
}

INSTANTIATE_TEST_SUITE_P(Widths, PictureWriters, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int>& info) { return "Width" + std::to_string(info.param); });

// A picture whose rows each favour another filter, in a cycle of six:
// noise; the row above copied for half its width and then its last pixel
// repeated (paeth); flat (none); a ramp of step 1 (sub); the same ramp one
// lower, each byte the average of its left and upper neighbours (average);
// a copy of the row above (up).
void PaintRowsForEveryFilter(const pixels::Picture& picture)
{
    std::uint32_t noise = 12345;
    const std::size_t n = static_cast<std::size_t>(picture.nWidth) * 3;
    for (std::int32_t y = 0; y < picture.nHeight; ++y) {
        std::uint8_t* row = picture.Row(y);
        const std::uint8_t* above = y > 0 ? picture.Row(y - 1) : nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            noise = noise * 1103515245u + 12345u;
            const std::size_t pixel = i / 3;
            switch (y % 6) {
            case 0: row[i] = static_cast<std::uint8_t>(noise >> 24); break;
            case 1: row[i] = i < n / 2 ? above[i] : row[i - 3]; break;
            case 2: row[i] = 0; break;
            case 3: row[i] = static_cast<std::uint8_t>(pixel + 1); break;
            case 4: row[i] = static_cast<std::uint8_t>(pixel); break;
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
    const auto picture = MakeTestPicture(c.nWidth, c.nHeight, 3937, 3937);
    ASSERT_NE(picture, nullptr);
    PaintRowsForEveryFilter(*picture);
    std::string error;
    ASSERT_TRUE(WritePngFile(ScratchPath("one.png"), *picture, PngOptions{c.nLevel, 1}, error)) << error;
    ASSERT_TRUE(WritePngFile(ScratchPath("many.png"), *picture, PngOptions{c.nLevel, c.nThreads}, error)) << error;
    ExpectPngMatchesPicture(ScratchPath("many.png"), *picture);
    const Bytes png = ReadAllBytes(ScratchPath("many.png"));
    EXPECT_EQ(png, ReadAllBytes(ScratchPath("one.png"))) << "threads change the file";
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
void PaintTilesOnWhite(const pixels::Picture& picture)
{
    const std::size_t n = static_cast<std::size_t>(picture.nWidth) * 3;
    for (std::int32_t y = 0; y < picture.nHeight; ++y) {
        std::uint8_t* row = picture.Row(y);
        std::fill(row, row + n, std::uint8_t{255});
        for (std::size_t x = n * 3 / 4 / 3; x + 24 <= n / 3; x += 29 + static_cast<std::size_t>(y / 24 % 5)) {
            for (std::size_t dx = 0; dx < 24; ++dx) {
                const auto mark = static_cast<std::uint8_t>((dx * 37 + static_cast<std::size_t>(y % 24) * 11) % 160);
                std::fill(row + (x + dx) * 3, row + (x + dx) * 3 + 3, mark);
            }
        }
    }
}

// The default level judges each chunk by samples; samples that are all the
// same byte tell nothing, and such a chunk must still get the full search.
TEST(PngWriter, ChunksThatBeginFlatStillGetTheFullSearch)
{
    const auto picture = MakeTestPicture(4000, 348, 3937, 3937);
    ASSERT_NE(picture, nullptr);
    PaintTilesOnWhite(*picture);
    std::string error;
    ASSERT_TRUE(WritePngFile(ScratchPath("runs.png"), *picture, PngOptions{kMinPngLevel, 3}, error)) << error;
    ASSERT_TRUE(WritePngFile(ScratchPath("one.png"), *picture, PngOptions{kDefaultPngLevel, 1}, error)) << error;
    ASSERT_TRUE(WritePngFile(ScratchPath("many.png"), *picture, PngOptions{kDefaultPngLevel, 3}, error)) << error;
    ExpectPngMatchesPicture(ScratchPath("many.png"), *picture);
    const Bytes png = ReadAllBytes(ScratchPath("many.png"));
    EXPECT_EQ(png, ReadAllBytes(ScratchPath("one.png"))) << "threads change the file";
    EXPECT_EQ(LayoutOf(png, 4000, 348).nIdatChunks, 4);
    const std::size_t runs = ReadAllBytes(ScratchPath("runs.png")).size();
    EXPECT_LT(png.size() * 10, runs * 9) << png.size() << " bytes against " << runs << " by runs alone";
}

// The writer holds a few chunks, never a copy of the picture: what it holds
// grows with the threads and the width, not with the height.
TEST(PngWriter, HoldsAFewChunksWhateverTheHeight)
{
    struct Case {
        const char* what;
        std::int32_t nWidth;
        unsigned nThreads;
    };
    for (const Case& c : {Case{"photo width, one thread", 4096, 1}, Case{"photo width, four threads", 4096, 4},
                          Case{"wide rows, eight threads", 100000, 8}}) {
        SCOPED_TRACE(c.what);
        const PngOptions options{kDefaultPngLevel, c.nThreads};
        const std::uint64_t held = imagefile::PngWriterBytes(c.nWidth, 80000, options);
        EXPECT_EQ(held, imagefile::PngWriterBytes(c.nWidth, 20000, options));
        const std::uint64_t shorterBytes = static_cast<std::uint64_t>(c.nWidth) * 3 * 20000;
        EXPECT_LT(held * 10, shorterBytes);
        if (c.nThreads > 1) {
            EXPECT_LT(imagefile::PngWriterBytes(c.nWidth, 20000, PngOptions{kDefaultPngLevel, 1}), held)
                << "threads hold more chunks";
        }
    }
}

TEST(PngWriter, ZeroResolutionIsKeptAndNegativeResolutionLeavesNoPhys)
{
    struct Case {
        std::int32_t x, y;
        bool bPhys;
    };
    for (const Case& c : {Case{0, 0, true}, Case{-2834, 2834, false}}) {
        SCOPED_TRACE(c.x);
        const auto written = MakeTestPicture(2, 2, c.x, c.y);
        EXPECT_EQ(imagefile::HasPngResolution(*written), c.bPhys);
        std::string error;
        EXPECT_TRUE(WritePngFile(ScratchPath("res.png"), *written, PngOptions{}, error)) << error;
        PngPicture picture;
        ASSERT_TRUE(ReadPng(ScratchPath("res.png"), picture, error)) << error;
        EXPECT_EQ(picture.bHasResolution, c.bPhys);
        if (c.bPhys) {
            EXPECT_EQ(picture.nXPixelsPerUnit, 0u);
            EXPECT_EQ(picture.nResolutionUnit, kPngUnitMetre);
        }
    }
}

TEST(PngWriter, RefusesALevelOutOfRange)
{
    const auto picture = MakeTestPicture(2, 2, 0, 0);
    for (const int level : {kMinPngLevel - 1, kMaxPngLevel + 1}) {
        std::string error;
        EXPECT_FALSE(WritePngFile(ScratchPath("x.png"), *picture, PngOptions{level, 1}, error)) << level;
        EXPECT_NE(error.find("level"), std::string::npos) << error;
    }
}

// A 3 x 2 picture of the given layout with distinct pixels: rows stride
// bytes apart, pixelBytes a pixel.
pixels::Picture PictureOfLayout(int pixelBytes, bool topDown, std::size_t stride)
{
    pixels::Picture picture;
    picture.nWidth = 3;
    picture.nHeight = 2;
    picture.nPixelBytes = pixelBytes;
    picture.bTopDown = topDown;
    picture.nStride = stride;
    picture.pBits = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[stride * 2 + 16]());
    return picture;
}

// The writers read the rows as they lie: a layout they cannot read as the
// file needs is refused, with nothing written, rather than read past its
// rows or written as a file that does not hold the picture.
TEST(PictureWriters, RefusePicturesOfALayoutTheyCannotRead)
{
    struct Case {
        const char* what;
        int nPixelBytes;
        bool bTopDown;
        std::size_t nStride;
        bool bBmpTakes;
        bool bPngTakes;
    };
    const Case cases[] = {
        {"3-byte bottom-up, padded", 3, false, 12, true, true},
        {"4-byte pixels", 4, true, 12, false, false},
        {"rows shorter than their pixels", 3, false, 8, false, false},
        {"rows wider than their padding", 3, false, 16, false, true},
        {"top row first", 3, true, 12, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pixels::Picture picture = PictureOfLayout(c.nPixelBytes, c.bTopDown, c.nStride);
        std::string error;
        EXPECT_EQ(WriteBmpFile(ScratchPath("layout.bmp"), picture, error), c.bBmpTakes) << error;
        EXPECT_EQ(ReadAllBytes(ScratchPath("layout.bmp")).empty(), !c.bBmpTakes);
        error.clear();
        EXPECT_EQ(WritePngFile(ScratchPath("layout.png"), picture, PngOptions{}, error), c.bPngTakes) << error;
        EXPECT_EQ(ReadAllBytes(ScratchPath("layout.png")).empty(), !c.bPngTakes);
    }
}

// The PNG writer reads rows in picture order whichever way they lie.
TEST(PngWriter, APictureTopRowFirstGivesTheFileOfItsBottomUpTwin)
{
    const auto bottomUp = MakeTestPicture(300, 200, 2834, 2834);
    PaintRowsForEveryFilter(*bottomUp);
    pixels::Picture topDown = *bottomUp;
    topDown.bTopDown = true;
    topDown.pBits = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[bottomUp->nStride * 200]);
    for (std::int32_t y = 0; y < 200; ++y)
        std::copy(bottomUp->Row(y), bottomUp->Row(y) + bottomUp->nStride, topDown.Row(y));
    std::string error;
    ASSERT_TRUE(WritePngFile(ScratchPath("bottom-up.png"), *bottomUp, PngOptions{kDefaultPngLevel, 2}, error)) << error;
    ASSERT_TRUE(WritePngFile(ScratchPath("top-down.png"), topDown, PngOptions{kDefaultPngLevel, 2}, error)) << error;
    EXPECT_EQ(ReadAllBytes(ScratchPath("top-down.png")), ReadAllBytes(ScratchPath("bottom-up.png")));
}

TEST(WriterErrors, AFullDeviceIsReported)
{
    FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr)
        GTEST_SKIP() << "no /dev/full here";
    const auto picture = MakeTestPicture(64, 64, 1, 1);
    // 12 kB of pixels overflow the stream's buffer, so the BMP writer itself
    // meets the error; the small compressed PNG may fail only at the flush,
    // which the output file's commit checks.
    std::string error;
    EXPECT_FALSE(imagefile::WriteBmp(full, *picture, error));
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    std::clearerr(full);
    error.clear();
    EXPECT_FALSE(imagefile::WritePng(full, *picture, PngOptions{}, error) && std::fflush(full) == 0);
    std::clearerr(full);
    // A picture of many chunks meets the error while threads still compress
    // the chunks after it: the writer stops them and reports the error.
    const auto large = MakeTestPicture(2500, 1200, 1, 1);
    PaintRowsForEveryFilter(*large);
    error.clear();
    EXPECT_FALSE(imagefile::WritePng(full, *large, PngOptions{kDefaultPngLevel, 4}, error));
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    std::fclose(full);
}

} // namespace
