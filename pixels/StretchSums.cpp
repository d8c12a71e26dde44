/*
 * Builds a destination row's column sums in plain loops over n values, with one template body per
 * operation behind overloads for the integer widths the callers choose. For a span of three or
 * more rows, WidenBytes starts the middle sum from the second row, AddBytes adds the further
 * middle rows, and SumSpan weighs that sum with the first and last rows; a span of one row needs
 * WeighBytes alone. Nothing is kept between calls, so the order of calls and the buffers belong to
 * the caller. Input and output must not overlap, because the bodies declare their pointers
 * __restrict.
 */
#include "pixels/StretchSums.h"

namespace pixels {

namespace {

// Made twice, for processors with and without AVX2, chosen at start-up;
// not under the sanitizers, whose start-up comes after that choice.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define QUARNEL_NO_CLONES
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define QUARNEL_NO_CLONES
#endif
#if defined(__x86_64__) && defined(__ELF__) && !defined(QUARNEL_NO_CLONES)
// The choice between the two copies goes through an ELF indirect function, hence the test for
// __ELF__.
#define QUARNEL_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define QUARNEL_WIDE_VECTORS
#endif

#if defined(__GNUC__)
// Inlining is forced so that each body is compiled inside both copies of its caller, and so with
// AVX2 in one of them; called out of line, it would be built for the default processor only.
#define QUARNEL_INLINE __attribute__((always_inline)) inline
#else
#define QUARNEL_INLINE inline
#endif

// Stores rather than adds, so the buffer may hold anything beforehand.
template <typename Middle>
QUARNEL_INLINE void WidenBytesAs(Middle* __restrict middle, const std::uint8_t* __restrict in, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        middle[k] = in[k];
}

template <typename Middle>
QUARNEL_INLINE void AddBytesAs(Middle* __restrict middle, const std::uint8_t* __restrict in, std::size_t n)
{
    // The addition is done in int for 16 bits and cast back, so an overflow wraps silently: 257
    // rows of 255 give 65535, and one more would leave 254.
    for (std::size_t k = 0; k < n; ++k)
        middle[k] = static_cast<Middle>(middle[k] + in[k]);
}

template <typename Sum>
QUARNEL_INLINE void WeighBytesAs(Sum* __restrict sum, const std::uint8_t* __restrict in, Sum weight, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        sum[k] = weight * in[k];
}

template <typename Sum, typename Middle>
QUARNEL_INLINE void SumSpanAs(Sum* __restrict sum, const std::uint8_t* __restrict first,
                              const Middle* __restrict middle, const std::uint8_t* __restrict last, Sum firstWeight,
                              Sum middleWeight, Sum lastWeight, std::size_t n)
{
    // With weights 2, 4 and 1, bytes 10 and 20 and a middle sum of 30, this gives 20 + 120 + 20 =
    // 160. The braces allow only a widening conversion, so Middle may not be wider than Sum.
    for (std::size_t k = 0; k < n; ++k)
        sum[k] = firstWeight * first[k] + middleWeight * Sum{middle[k]} + lastWeight * last[k];
}

} // namespace

QUARNEL_WIDE_VECTORS void WidenBytes(std::uint16_t* middle, const std::uint8_t* in, std::size_t n)
{
    WidenBytesAs(middle, in, n);
}

QUARNEL_WIDE_VECTORS void WidenBytes(std::uint32_t* middle, const std::uint8_t* in, std::size_t n)
{
    WidenBytesAs(middle, in, n);
}

QUARNEL_WIDE_VECTORS void WidenBytes(std::uint64_t* middle, const std::uint8_t* in, std::size_t n)
{
    WidenBytesAs(middle, in, n);
}

QUARNEL_WIDE_VECTORS void AddBytes(std::uint16_t* middle, const std::uint8_t* in, std::size_t n)
{
    AddBytesAs(middle, in, n);
}

QUARNEL_WIDE_VECTORS void AddBytes(std::uint32_t* middle, const std::uint8_t* in, std::size_t n)
{
    AddBytesAs(middle, in, n);
}

QUARNEL_WIDE_VECTORS void AddBytes(std::uint64_t* middle, const std::uint8_t* in, std::size_t n)
{
    AddBytesAs(middle, in, n);
}

QUARNEL_WIDE_VECTORS void WeighBytes(std::uint32_t* sum, const std::uint8_t* in, std::uint32_t weight, std::size_t n)
{
    WeighBytesAs(sum, in, weight, n);
}

// AverageRows turns to 64-bit sums once 255 times the rows' divisor passes 32 bits, that is from a
// divisor of 16843010.
QUARNEL_WIDE_VECTORS void WeighBytes(std::uint64_t* sum, const std::uint8_t* in, std::uint64_t weight, std::size_t n)
{
    WeighBytesAs(sum, in, weight, n);
}

QUARNEL_WIDE_VECTORS void SumSpan(std::uint32_t* sum, const std::uint8_t* first, const std::uint16_t* middle,
                                  const std::uint8_t* last, std::uint32_t firstWeight, std::uint32_t middleWeight,
                                  std::uint32_t lastWeight, std::size_t n)
{
    SumSpanAs(sum, first, middle, last, firstWeight, middleWeight, lastWeight, n);
}

QUARNEL_WIDE_VECTORS void SumSpan(std::uint32_t* sum, const std::uint8_t* first, const std::uint32_t* middle,
                                  const std::uint8_t* last, std::uint32_t firstWeight, std::uint32_t middleWeight,
                                  std::uint32_t lastWeight, std::size_t n)
{
    SumSpanAs(sum, first, middle, last, firstWeight, middleWeight, lastWeight, n);
}

// The width of the middle sum depends on the number of rows and that of the result on the divisor,
// so a 64-bit result can go with a 16-bit middle.
QUARNEL_WIDE_VECTORS void SumSpan(std::uint64_t* sum, const std::uint8_t* first, const std::uint16_t* middle,
                                  const std::uint8_t* last, std::uint64_t firstWeight, std::uint64_t middleWeight,
                                  std::uint64_t lastWeight, std::size_t n)
{
    SumSpanAs(sum, first, middle, last, firstWeight, middleWeight, lastWeight, n);
}

QUARNEL_WIDE_VECTORS void SumSpan(std::uint64_t* sum, const std::uint8_t* first, const std::uint32_t* middle,
                                  const std::uint8_t* last, std::uint64_t firstWeight, std::uint64_t middleWeight,
                                  std::uint64_t lastWeight, std::size_t n)
{
    SumSpanAs(sum, first, middle, last, firstWeight, middleWeight, lastWeight, n);
}

QUARNEL_WIDE_VECTORS void SumSpan(std::uint64_t* sum, const std::uint8_t* first, const std::uint64_t* middle,
                                  const std::uint8_t* last, std::uint64_t firstWeight, std::uint64_t middleWeight,
                                  std::uint64_t lastWeight, std::size_t n)
{
    SumSpanAs(sum, first, middle, last, firstWeight, middleWeight, lastWeight, n);
}

} // namespace pixels
