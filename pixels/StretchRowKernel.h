// The average of a stretch worked one destination row at a time, straight
// from the source rows it covers: a 512-bit vector holds fifteen of the
// row's values (five pixels of three channels), picks the source bytes each
// of them covers out of 128 bytes of each source row with one byte permute
// a pair of pixels, and weighs them in 16-bit multiply-adds.
// Nothing is stored between the source rows and the destination row, so the
// processor's work on one piece of a row overlaps the reading of the next.
// The same exact integer average as the plain path, pixel for pixel.
#pragma once

#include "pixels/StretchJob.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pixels {

// The most source pixels one destination pixel may cover along each axis.
constexpr std::int32_t kMostPermutedPixels = 10;

// What each vector of a destination row's values reads: 128 bytes of every
// source row from its base, the byte of each value's first two source
// pixels there, and each step's weights, those of its next two pixels.
struct RowKernelColumns {
    std::size_t nSteps = 1;            // pairs of source pixels a destination pixel covers
    std::size_t nGroups = 0;           // fifteen destination pixels: three vectors of values
    std::vector<std::uint32_t> bases;  // a vector's first source byte in a row
    std::vector<std::uint64_t> loads;  // the bytes of its two 64-byte loads inside the row
    std::vector<std::uint8_t> indices; // 64 a vector: two bytes for each of its values
    std::vector<std::int16_t> weights; // 32 a vector and step
};

// The tables, or null when the kernel cannot take the stretch: not 3-byte
// pixels into 4-byte ones, not averaged, a destination pixel that covers more than
// kMostPermutedPixels source pixels either way, five pixels whose source
// bytes reach past a vector's 128, or a weight past 16 bits.
std::unique_ptr<RowKernelColumns> MakeRowKernelColumns(const StretchJob& job);

// Destination rows [begin, end) of a stretch whose pRowKernel is set.
void AverageByPermutes(const StretchJob& job, std::size_t begin, std::size_t end);

} // namespace pixels
