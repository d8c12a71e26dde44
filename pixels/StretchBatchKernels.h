// What the batched average's vector kernels share: the limits their
// integers set, their buffers, and their entry points, one a width.
#pragma once

#include "pixels/StretchBatch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUARNEL_BATCH_VECTORS 1
#endif

namespace pixels {

// Rows between the first and last that 16-bit sums can add: 257 x 255 fits.
constexpr std::int32_t kMostRowsSummed = 259;
// The largest weight of a first or last row: the AVX-512 kernel multiplies
// them in signed 16 bits. A row weighs at most the destination's height, so
// only a destination more than 32767 rows tall goes past it.
constexpr std::uint32_t kMostEdgeWeight = 32767;
// How far ahead of the sums each source row is fetched.
constexpr std::size_t kPrefetch = 1024;

// A thread's buffers, kept across calls so that a resize does not fault in
// fresh pages for every frame.
struct BatchBuffers {
    std::vector<std::uint32_t> sums;    // a batch's rows of a wide piece's sums
    std::vector<std::uint32_t> turned;  // a narrow piece's sums, a batch of rows a value
    std::vector<std::uint32_t> columns; // a narrow piece's pixels, a batch of rows a column
    // The batch's pixels, a row of the destination's columns after another:
    // they go out to the surface a whole row at a time, in the order of its
    // memory, rather than a block of columns of each row at a time.
    std::vector<std::uint32_t> pixels;
};

// Sizes a thread's buffers for a table and batches of `rows` rows, whose
// sums are made 2 x `rows` at a time; returns the distance between rows of
// sums. A block turned past a piece's end still reads inside.
inline std::size_t FitBuffers(BatchBuffers& buffers, const BatchColumns& table, std::size_t rows)
{
    const auto up = [](std::size_t n, std::size_t step) { return (n + step - 1) / step * step; };
    const auto fit = [](std::vector<std::uint32_t>& buffer, std::size_t n) {
        if (buffer.size() < n)
            buffer.assign(n, 0);
    };
    const std::size_t stride = up(table.nWidestValues, 2 * rows) + 2 * rows;
    fit(buffers.sums, rows * stride);
    fit(buffers.turned, up(table.nMostNarrowValues, rows) * rows);
    fit(buffers.columns, up(table.nMostColumns, rows) * rows);
    fit(buffers.pixels, rows * table.taps.size());
    return stride;
}

// Copies a batch's pixels into its destination rows.
inline void CopyBatchRows(const StretchJob& job, const BatchColumns& table, std::size_t r0, std::size_t nRows,
                          const BatchBuffers& buffers)
{
    const std::size_t width = table.taps.size();
    for (std::size_t b = 0; b < nRows; ++b)
        std::memcpy(DestRow(job, r0 + b), buffers.pixels.data() + b * width, width * 4);
}

// Destination rows [begin, end) of a stretch whose pBatch is set.
void AverageBatches512(const StretchJob& job, std::size_t begin, std::size_t end);
void AverageBatches256(const StretchJob& job, std::size_t begin, std::size_t end);

} // namespace pixels
