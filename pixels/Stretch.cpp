// Each destination row first sums the source rows it covers, column by
// column, then each destination pixel sums the columns it covers; a table
// made once per call says which source pixels a destination pixel covers
// along an axis, and with what weight. Into a 4-byte picture from a 3-byte
// one, on processors with AVX-512's byte permutes, the average is worked a
// row at a time straight from the source rows (StretchRowKernel.h); with
// AVX2, or past what the permutes reach, eight rows at a time
// (StretchBatch.h); otherwise by the plain path (StretchPlain.h).
#include "pixels/Stretch.h"

#include "pixels/StretchBatch.h"
#include "pixels/StretchJob.h"
#include "pixels/StretchPlain.h"
#include "pixels/StretchRowKernel.h"
#include "pixels/WorkPool.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace pixels {

namespace {

// Source bytes a thread should have to read before another one is worth
// starting: threads share the memory's bandwidth, so that beyond a few each
// one takes longer and a frame costs more processor time for little gain in
// its wall time. A 4096 x 4096 picture is stretched on one thread, fast
// enough for a smooth resize.
constexpr long long kBytesPerThread = 32 << 20;
// The row kernel works about as fast as one core reads: a thread takes
// three times as much, so an 8000 x 6000 picture is stretched on one,
// within a frame, for two thirds of the processor time four would take.
constexpr long long kRowKernelBytesPerThread = 96 << 20;
constexpr unsigned kMostThreads = 8;
constexpr std::size_t kBandsPerThread = 4;

void StretchRows(const StretchJob& job, std::size_t begin, std::size_t end)
{
    if (job.pRowKernel != nullptr)
        AverageByPermutes(job, begin, end);
    else if (job.pBatch != nullptr)
        AverageInBatches(job, begin, end);
    else if (job.quotient.nDivisor == 1)
        CopyNearestRows(job, begin, end);
    else
        AverageRows(job, begin, end);
}

// The rows shared among the pool's threads by bands taken in turn, through
// the pool's one way of spreading work (pixels/WorkPool.h): the caller takes
// bands too, so it never waits on a helper that has not started, only for
// the bands helpers have already begun.
void StretchBands(const StretchJob& job, std::size_t rows, unsigned threads)
{
    // Several bands a thread, so that a helper the scheduler wakes late
    // still finds work, and one slowed by other programs holds back little.
    std::size_t band = std::max<std::size_t>(1, rows / (std::size_t{threads} * kBandsPerThread));
    if (job.pBatch != nullptr)
        band = (band + kBatchRows - 1) / kBatchRows * kBatchRows;
    const std::size_t bands = (rows + band - 1) / band;
    std::atomic<std::size_t> next{0};
    RunTasks(threads, [&](std::size_t, std::size_t) {
        for (std::size_t b = next.fetch_add(1); b < bands; b = next.fetch_add(1))
            StretchRows(job, b * band, std::min(rows, (b + 1) * band));
    });
}

bool Inside(const PixelRect& inner, std::int64_t width, std::int64_t height)
{
    return inner.nWidth > 0 && inner.nHeight > 0 && inner.nX >= 0 && inner.nY >= 0 &&
           std::int64_t{inner.nX} + inner.nWidth <= width && std::int64_t{inner.nY} + inner.nHeight <= height;
}

} // namespace

bool Stretch(const Picture& source, const PixelRect& from, Picture& dest, const PixelRect& to, const PixelRect& drawn,
             std::int64_t longest, StretchKernel* taken)
{
    const auto bytesFit = [](const Picture& picture) {
        return picture.HasPixels() && (picture.nPixelBytes == 3 || picture.nPixelBytes == 4);
    };
    if (!bytesFit(source) || !bytesFit(dest) || from.nWidth <= 0 || from.nHeight <= 0 ||
        !Inside(drawn, to.nWidth, to.nHeight))
        return false;
    const PixelRect inDest{static_cast<std::int32_t>(std::int64_t{to.nX} + drawn.nX),
                           static_cast<std::int32_t>(std::int64_t{to.nY} + drawn.nY), drawn.nWidth, drawn.nHeight};
    if (std::int64_t{to.nX} + drawn.nX < 0 || std::int64_t{to.nY} + drawn.nY < 0 ||
        !Inside(inDest, dest.nWidth, dest.nHeight))
        return false;

    StretchJob job;
    job.pDest = &dest;
    job.pSource = &source;
    job.nLeft = inDest.nX;
    job.nTop = inDest.nY;
    job.columns = MakeAxis(from.nX, from.nWidth, to.nWidth, drawn.nX, drawn.nX + drawn.nWidth, source.nWidth, longest);
    job.rows = MakeAxis(from.nY, from.nHeight, to.nHeight, drawn.nY, drawn.nY + drawn.nHeight, source.nHeight, longest);
    job.quotient = MakeExactQuotient(std::uint64_t{job.columns.nDivisor} * job.rows.nDivisor);

    std::unique_ptr<RowKernelColumns> rowKernel;
    std::unique_ptr<BatchColumns> batch;
    StretchKernel kernel = StretchKernel::kPlain;
    if (StretchMayTry(StretchKernel::kRowAvx512Vbmi) && (rowKernel = MakeRowKernelColumns(job)))
        kernel = StretchKernel::kRowAvx512Vbmi;
    else if (StretchMayTry(StretchKernel::kBatchAvx2) && (batch = MakeBatchColumns(job)))
        kernel = StretchKernel::kBatchAvx2;
    job.pRowKernel = rowKernel.get();
    job.pBatch = batch.get();
    if (taken != nullptr)
        *taken = kernel;

    const std::size_t rows = job.rows.spans.size();
    const long long bytes =
        static_cast<long long>(job.columns.nHigh - job.columns.nLow) * source.nPixelBytes *
        std::max<long long>(static_cast<long long>(rows), static_cast<long long>(job.rows.nHigh - job.rows.nLow));
    const unsigned threads = static_cast<unsigned>(std::clamp<long long>(
        std::min<long long>(bytes / (rowKernel ? kRowKernelBytesPerThread : kBytesPerThread),
                            static_cast<long long>(rows)),
        1, std::max<long long>(1, std::min<long long>(kMostThreads, static_cast<long long>(TaskSlots()) - 1))));
    if (threads <= 1)
        StretchRows(job, 0, rows);
    else
        StretchBands(job, rows, threads);
    return true;
}

} // namespace pixels
