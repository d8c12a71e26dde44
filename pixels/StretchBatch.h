// The average of a large stretch, worked on eight destination rows at a
// time so that the processor's AVX2 vectors hold one value of each row:
// the rows' column sums are turned on their side in small blocks, and each
// destination pixel then adds the columns it covers for all the batch's rows
// at once. The same exact integer average as the plain path, pixel for
// pixel.
#pragma once

#include "pixels/StretchJob.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pixels {

// Destination rows worked together; bands of rows given to threads are best
// a multiple of it.
constexpr std::size_t kBatchRows = 8;
// Rows between the first and last that 16-bit sums can add: 257 x 255 fits.
constexpr std::int32_t kMostRowsSummed = 259;

// What one destination column reads of a row's column sums: the values from
// nFirst (counted from the axis's first source column, three a pixel), one
// pixel's three values every step of three, nCount pixels in all, the first
// weighted fFirst, the last fLast, those between the axis's middle weight.
struct BatchTap {
    std::uint32_t nFirst = 0;
    std::uint32_t nCount = 1;
    double fFirst = 0;
    double fLast = 0;
};

// Destination columns [nBegin, nEnd) whose taps read the values [nLow, nHigh).
struct ColumnRange {
    std::size_t nBegin = 0, nEnd = 0;
    std::size_t nLow = 0, nHigh = 0;
};

struct BatchColumns {
    std::vector<BatchTap> taps; // one a destination column
    double fMiddle = 0;
    // The columns in pieces whose column sums stay in the near caches: the
    // rows are summed a wide piece at a time, and turned a narrow piece
    // inside it at a time (narrow values counted from the wide piece's).
    std::vector<ColumnRange> wide;
    std::vector<std::vector<ColumnRange>> narrow;
    std::size_t nWidestValues = 0;
    std::size_t nMostNarrowValues = 0; // the most values of a narrow piece
    std::size_t nMostColumns = 0;      // the most columns of a narrow piece
};

// The batched average's tables, or null when it cannot take the stretch:
// not 3-byte pixels into 4-byte ones, not averaged, more middle rows than
// 16 bits add, or a sum that would not fit 31 bits.
std::unique_ptr<BatchColumns> MakeBatchColumns(const StretchJob& job);

// Destination rows [begin, end) of a stretch whose pBatch is set.
void AverageInBatches(const StretchJob& job, std::size_t begin, std::size_t end);

} // namespace pixels
