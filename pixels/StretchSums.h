// The column sums of a destination row, down the source rows it covers:
// the loops the plain path and the streaming scaler share, in the widest
// vectors the processor has. A destination row's sum of a value is
// first weight x its first row's byte + middle weight x the sum of the
// middle rows' bytes + last weight x its last row's byte, each part in the
// narrowest integer that holds it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixels {

// The most middle rows whose bytes 16 bits add up: 257 x 255 fits.
constexpr std::int64_t kMostRowsIn16Bits = 257;

// middle[k] = in[k]: the first middle row.
void WidenBytes(std::uint16_t* middle, const std::uint8_t* in, std::size_t n);
void WidenBytes(std::uint32_t* middle, const std::uint8_t* in, std::size_t n);
void WidenBytes(std::uint64_t* middle, const std::uint8_t* in, std::size_t n);

// middle[k] += in[k]: a middle row added to the sum of the middle rows.
void AddBytes(std::uint16_t* middle, const std::uint8_t* in, std::size_t n);
void AddBytes(std::uint32_t* middle, const std::uint8_t* in, std::size_t n);
void AddBytes(std::uint64_t* middle, const std::uint8_t* in, std::size_t n);

// sum[k] = weight x in[k]: a destination row's first source row.
void WeighBytes(std::uint32_t* sum, const std::uint8_t* in, std::uint32_t weight, std::size_t n);
void WeighBytes(std::uint64_t* sum, const std::uint8_t* in, std::uint64_t weight, std::size_t n);

// sum[k] = firstWeight x first[k] + middleWeight x middle[k] + lastWeight x
// last[k]: a destination row's first and last source rows and the sum of
// the rows between.
void SumSpan(std::uint32_t* sum, const std::uint8_t* first, const std::uint16_t* middle, const std::uint8_t* last,
             std::uint32_t firstWeight, std::uint32_t middleWeight, std::uint32_t lastWeight, std::size_t n);
void SumSpan(std::uint32_t* sum, const std::uint8_t* first, const std::uint32_t* middle, const std::uint8_t* last,
             std::uint32_t firstWeight, std::uint32_t middleWeight, std::uint32_t lastWeight, std::size_t n);
void SumSpan(std::uint64_t* sum, const std::uint8_t* first, const std::uint16_t* middle, const std::uint8_t* last,
             std::uint64_t firstWeight, std::uint64_t middleWeight, std::uint64_t lastWeight, std::size_t n);
void SumSpan(std::uint64_t* sum, const std::uint8_t* first, const std::uint32_t* middle, const std::uint8_t* last,
             std::uint64_t firstWeight, std::uint64_t middleWeight, std::uint64_t lastWeight, std::size_t n);
void SumSpan(std::uint64_t* sum, const std::uint8_t* first, const std::uint64_t* middle, const std::uint8_t* last,
             std::uint64_t firstWeight, std::uint64_t middleWeight, std::uint64_t lastWeight, std::size_t n);

} // namespace pixels
