// The BMP format's one definition: the headers field by field, the sizes
// it holds, and the rows' places in the file, which a sink writing a load's
// bands must find where the whole-picture writer puts them.
#include "imagefile/BmpFormat.h"

#include "imagefile/BmpWriter.h"
#include "tests/imagefile/WriterTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(BmpFormat, TheHeadersHoldTheSizeAndResolution)
{
    std::uint8_t headers[imagefile::kBmpHeadersSize] = {};
    ASSERT_TRUE(imagefile::MakeBmpHeaders({3, 2, 2834, -3780}, headers));
    const std::uint8_t expected[imagefile::kBmpHeadersSize] = {
        'B',  'M',  78, 0, 0,    0,    0,    0,    0, 0, 54, 0, 0, 0, // 54 + 2 rows of 12 bytes; the rows at 54
        40,   0,    0,  0, 3,    0,    0,    0,    2, 0, 0,  0,       // info header size, width, height
        1,    0,    24, 0, 0,    0,    0,    0,    0, 0, 0,  0,       // planes, bits, no compression, image size 0
        0x12, 0x0B, 0,  0, 0x3C, 0xF1, 0xFF, 0xFF,                    // 2834 and -3780 pixels a metre
        0,    0,    0,  0, 0,    0,    0,    0,                       // no palette
    };
    EXPECT_EQ(std::memcmp(headers, expected, sizeof expected), 0);
}

TEST(BmpFormat, HoldsPositiveSizesWhoseFileFitsItsSizeFields)
{
    // One pixel a row takes 4 bytes: 1073741810 rows and the headers are
    // the most the 32-bit file size can count.
    struct Case {
        const char* what;
        std::int32_t nWidth;
        std::int32_t nHeight;
        bool bHolds;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, true},
        {"no width", 0, 5, false},
        {"no height", 5, 0, false},
        {"negative height", 5, -5, false},
        {"the most rows of one pixel", 1, 1073741810, true},
        {"a row more", 1, 1073741811, false},
        {"the widest rows", 0x7FFFFFFF, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imagefile::BmpHolds(c.nWidth, c.nHeight), c.bHolds);
        std::uint8_t headers[imagefile::kBmpHeadersSize] = {};
        EXPECT_EQ(imagefile::MakeBmpHeaders({c.nWidth, c.nHeight, 0, 0}, headers), c.bHolds);
    }
}

// Bands of every height, each written at its offset behind the headers,
// make byte for byte the file the whole-picture writer makes.
TEST(BmpFormat, BandsAtTheirOffsetsMakeTheWholeWritersFile)
{
    const auto picture = MakeTestPicture(5, 7, 3780, 2834);
    ASSERT_NE(picture, nullptr);
    PaintDistinctPixels(*picture);
    std::string error;
    ASSERT_TRUE(WriteFileWith(
        ScratchPath("whole.bmp"), [&](FILE* file, std::string& e) { return imagefile::WriteBmp(file, *picture, e); },
        error))
        << error;
    const Bytes whole = ReadAllBytes(ScratchPath("whole.bmp"));
    for (const std::int32_t bandRows : {1, 2, 3, 7}) {
        SCOPED_TRACE(bandRows);
        Bytes banded(whole.size(), 0xEE);
        std::uint8_t headers[imagefile::kBmpHeadersSize];
        ASSERT_TRUE(imagefile::MakeBmpHeaders({5, 7, 3780, 2834}, headers));
        std::memcpy(banded.data(), headers, sizeof headers);
        for (std::int32_t first = 0; first < 7; first += bandRows) {
            const std::int32_t rows = std::min(bandRows, 7 - first);
            const std::uint64_t offset = imagefile::BmpRowsOffset(5, 7, first, rows);
            const std::size_t bytes = static_cast<std::size_t>(rows * imagefile::BmpRowBytes(5));
            ASSERT_LE(offset + bytes, banded.size());
            // The band's rows lie bottom-up from its last row on.
            std::memcpy(banded.data() + offset, picture->Row(first + rows - 1), bytes);
        }
        EXPECT_EQ(banded, whole);
    }
}

} // namespace
