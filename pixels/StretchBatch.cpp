#include "pixels/StretchBatch.h"

#include <algorithm>

namespace pixels {

namespace {

// Values a wide piece sums for a batch of rows (up to 1 MiB of sums: whole
// rows of most pictures, which the processor fetches ahead best), and a
// narrow piece turns (12 KiB, inside the first-level cache).
constexpr std::size_t kWideValues = 32768;
constexpr std::size_t kNarrowValues = 384;

// Cuts columns [begin, end) into ranges of at most `most` values, a column
// whose own values are more taking a range alone. Values are counted from
// `origin`.
std::vector<ColumnRange> CutColumns(const std::vector<BatchTap>& taps, std::size_t begin, std::size_t end,
                                    std::size_t most, std::size_t origin)
{
    std::vector<ColumnRange> ranges;
    ColumnRange range;
    for (std::size_t d = begin; d < end; ++d) {
        const std::size_t low = taps[d].nFirst - origin;
        const std::size_t high = low + 3 * std::size_t{taps[d].nCount};
        if (d == begin || std::max(high, range.nHigh) - range.nLow > most) {
            if (d != begin)
                ranges.push_back(range);
            range = ColumnRange{d, d, low, high};
        }
        range.nHigh = std::max(range.nHigh, high);
        range.nEnd = d + 1;
    }
    if (end > begin)
        ranges.push_back(range);
    return ranges;
}

} // namespace

std::unique_ptr<BatchColumns> MakeBatchColumns(const StretchJob& job)
{
    if (job.pSource->nPixelBytes != 3 || job.pDest->nPixelBytes != 4 || job.quotient.nDivisor == 1)
        return nullptr;
    std::uint32_t nMostColumns = 0;
    for (const Span& span : job.rows.spans)
        if (span.nCount > kMostRowsSummed)
            return nullptr;
    auto table = std::make_unique<BatchColumns>();
    const std::size_t low = static_cast<std::size_t>(job.columns.nLow) * 3;
    table->taps.reserve(job.columns.spans.size());
    for (const Span& span : job.columns.spans) {
        BatchTap tap;
        if (span.nCount > 0) {
            tap.nFirst = static_cast<std::uint32_t>(static_cast<std::size_t>(span.nFirst) * 3 - low);
            tap.nCount = static_cast<std::uint32_t>(span.nCount);
            tap.fFirst = span.nFirstWeight;
            tap.fLast = span.nCount > 1 ? span.nLastWeight : 0;
            table->fMiddle = span.nMiddleWeight;
            nMostColumns = std::max(nMostColumns, tap.nCount);
        } else if (!table->taps.empty()) {
            // Outside the source: weighted nothing, reading where its
            // neighbour reads, so that its piece needs no values of its own.
            tap.nFirst = table->taps.back().nFirst;
        }
        table->taps.push_back(tap);
    }
    // Columns outside the source before the first inside read where it reads.
    const auto inside = std::find_if(job.columns.spans.begin(), job.columns.spans.end(),
                                     [](const Span& span) { return span.nCount > 0; });
    if (inside == job.columns.spans.end())
        return nullptr;
    const std::size_t firstInside = static_cast<std::size_t>(inside - job.columns.spans.begin());
    for (std::size_t d = 0; d < firstInside; ++d)
        table->taps[d].nFirst = table->taps[firstInside].nFirst;
    // The columns between a first and a last are added in 32 bits, and
    // turned into doubles as signed ones.
    const std::uint64_t mostSum = std::uint64_t{255} * job.rows.nDivisor * nMostColumns;
    if (mostSum >= (std::uint64_t{1} << 31))
        return nullptr;
    table->wide = CutColumns(table->taps, 0, table->taps.size(), kWideValues, 0);
    for (const ColumnRange& wide : table->wide) {
        table->nWidestValues = std::max(table->nWidestValues, wide.nHigh - wide.nLow);
        table->narrow.push_back(CutColumns(table->taps, wide.nBegin, wide.nEnd, kNarrowValues, wide.nLow));
        for (ColumnRange& narrow : table->narrow.back()) {
            table->nMostNarrowValues = std::max(table->nMostNarrowValues, narrow.nHigh - narrow.nLow);
            table->nMostColumns = std::max(table->nMostColumns, narrow.nEnd - narrow.nBegin);
        }
    }
    return table;
}

} // namespace pixels
