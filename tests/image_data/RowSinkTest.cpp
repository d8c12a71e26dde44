// A caller's row sink takes the picture from every way a load goes (rows on
// one thread or many, the whole block, the layers): the rows come top first,
// once each, and are the rows of the picture the document would keep. A
// sink that declines a size leaves the document its picture, and one that
// refuses a band fails the load without a picture.
#include "pixels/RowSink.h"

#include "pixels/WorkPool.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/LayeredSamples.h"
#include "tests/support/SampleFiles.h"
#include "tests/support/TempFile.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Keeps every row it is handed, and can decline a size or refuse the band
// after nRefuseAfter bands.
class CRecordingSink final : public pixels::CRowSink {
public:
    // When false, Takes declines every size, whatever the dimensions.
    bool bTakes = true;
    // Number of bands accepted before the refusal: 0 refuses the very first band, 2 would let two
    // through, and any negative value never refuses.
    int nRefuseAfter = -1;
    pixels::PictureSize size;
    // One entry per row, in order of arrival and without sorting, so bands handed over in the
    // wrong order show up in the comparison.
    std::vector<Bytes> rows;
    // Begin does not reset this one, so a load that started over would show as 2.
    int nBegun = 0;

    bool Takes(std::int32_t, std::int32_t) const override { return bTakes; }
    std::uint64_t HeldBytes(std::int32_t nWidth, std::int32_t nHeight) const override
    {
        return pixels::RgbPictureBytes(nWidth, nHeight);
    }
    // Starts the recording afresh: rows and the band count go back to nothing, so after a second
    // Begin only the rows of the later run would remain.
    bool Begin(const pixels::PictureSize& picture) override
    {
        size = picture;
        rows.clear();
        m_nBands = 0;
        ++nBegun;
        return true;
    }
    bool TakeRows(const pixels::Picture& band, std::int32_t nRows) override
    {
        // The band count moves only when nRefuseAfter is not negative, because && stops at the
        // first test. With nRefuseAfter 0 the first call compares 0 >= 0 and refuses. The count
        // goes on rising after that, so later bands are refused as well.
        if (nRefuseAfter >= 0 && m_nBands++ >= nRefuseAfter)
            return false;
        // Rows are numbered within the band, so y starts at 0 in each one. The bytes are copied,
        // three to a pixel: a row 301 pixels wide gives 903 bytes, and anything behind them in the
        // band's memory is left out.
        for (std::int32_t y = 0; y < nRows; ++y)
            rows.emplace_back(band.Row(y), band.Row(y) + 3 * static_cast<std::size_t>(band.nWidth));
        return true;
    }

private:
    int m_nBands = 0;
};

// Cuts each row to the same 3 * nWidth bytes that CRecordingSink keeps, so the two byte strings
// can be compared directly.
Bytes PictureRows(const pixels::Picture& picture)
{
    Bytes all;
    for (std::int32_t y = 0; y < picture.nHeight; ++y)
        all.insert(all.end(), picture.Row(y), picture.Row(y) + 3 * static_cast<std::size_t>(picture.nWidth));
    return all;
}

struct SinkCase {
    const char* what;
    Bytes file;
    bool bProveWhileDecoding;
    DecodeReport::Route route;
    bool bThreads; // the rows were read on more than one thread
};

// One case for each way a load can go. Both tests that loop over them build the files anew, and
// the route given here is checked only by the first.
std::vector<SinkCase> SinkCases()
{
    return {
        {"raw rows of a small picture", SamplePicture(3, 301, 203, 8, 3, false).Build(), true,
         DecodeReport::Route::kRows, false},
        {"run-length rows, proven first", SamplePicture(3, 1100, 1000, 8, 3, true).Build(), false,
         DecodeReport::Route::kRows, true},
        {"run-length rows, proven while decoding", SamplePicture(4, 1100, 1000, 8, 4, true).Build(), true,
         DecodeReport::Route::kRows, true},
        {"raw Lab rows: their conversion takes the threads", SamplePicture(3, 1100, 1000, 8, 9, false).Build(), true,
         DecodeReport::Route::kRows, true},
        {"16 bits: the whole block", SamplePicture(3, 90, 70, 16, 3, true).Build(), true,
         DecodeReport::Route::kWholeBlock, false},
        {"drawn from its layers", LayeredSample(3, 8).Build(), true, DecodeReport::Route::kLayers, false},
    };
}

// Loads each file twice with the same proof setting: once without a sink for the reference
// picture, then with one. The sink's rows must add up to the reference byte for byte.
TEST(RowSink, TakesThePictureFromEveryRoad)
{
    for (const SinkCase& c : SinkCases()) {
        SCOPED_TRACE(c.what);
        const TempFile file(c.file);
        CPsdDocument whole;
        whole.m_loadOptions.bProveWhileDecoding = c.bProveWhileDecoding;
        ASSERT_EQ(whole.Load(file.WidePath()), LoadResult::kOk);
        // The reference bitmap is dereferenced below, so a missing one has to end the test here.
        ASSERT_NE(whole.m_hBitmap, nullptr);

        CRecordingSink sink;
        CPsdDocument document;
        document.m_loadOptions.bProveWhileDecoding = c.bProveWhileDecoding;
        document.m_loadOptions.pRowSink = &sink;
        ASSERT_EQ(document.Load(file.WidePath()), LoadResult::kOk);
        EXPECT_EQ(document.m_decodeReport.route, c.route);
        // With a single task slot no load can use more than one thread, so there the expected
        // value is false even for cases marked bThreads.
        EXPECT_EQ(document.m_decodeReport.nThreads > 1, c.bThreads && pixels::TaskSlots() > 1);
        EXPECT_EQ(document.m_hBitmap, nullptr) << "the sink keeps the picture, the document none";
        EXPECT_EQ(sink.nBegun, 1);
        EXPECT_EQ(sink.size.nWidth, whole.m_hBitmap->nWidth);
        EXPECT_EQ(sink.size.nHeight, whole.m_hBitmap->nHeight);
        EXPECT_EQ(sink.size.nXPelsPerMeter, whole.m_hBitmap->nXPelsPerMeter);
        // Joined in order of arrival, so a row that is missing, doubled or out of place changes
        // the length or the bytes.
        Bytes taken;
        for (const Bytes& row : sink.rows)
            taken.insert(taken.end(), row.begin(), row.end());
        EXPECT_EQ(taken, PictureRows(*whole.m_hBitmap)) << "every row once, top first";
    }
}

// Takes answers no, so Begin must never be called and the load keeps its bitmap as if no sink were
// set.
TEST(RowSink, ASinkThatDeclinesLeavesTheDocumentItsPicture)
{
    const TempFile file(SamplePicture(3, 1100, 1000, 8, 3, true).Build());
    CRecordingSink sink;
    sink.bTakes = false;
    CPsdDocument document;
    document.m_loadOptions.pRowSink = &sink;
    ASSERT_EQ(document.Load(file.WidePath()), LoadResult::kOk);
    EXPECT_NE(document.m_hBitmap, nullptr);
    EXPECT_EQ(sink.nBegun, 0);
}

TEST(RowSink, ARefusedBandFailsTheLoadWithoutAPicture)
{
    for (const SinkCase& c : SinkCases()) {
        SCOPED_TRACE(c.what);
        const TempFile file(c.file);
        CRecordingSink sink;
        // Refusing the very first band makes the refusal happen on every route, even one that
        // hands the whole picture over as a single band.
        sink.nRefuseAfter = 0;
        CPsdDocument document;
        document.m_loadOptions.bProveWhileDecoding = c.bProveWhileDecoding;
        document.m_loadOptions.pRowSink = &sink;
        EXPECT_EQ(document.Load(file.WidePath()), LoadResult::kNoDisplayBitmap);
        EXPECT_EQ(document.m_hBitmap, nullptr);
        EXPECT_EQ(sink.nBegun, 1) << "a refusal does not start the load over";
    }
}

} // namespace
