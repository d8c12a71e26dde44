// One stretch as its workers see it: the pictures, where the drawn part of
// the destination lies, the tables of both axes and the divisor's forms
// that make a quotient exact. A null kernel table means that kernel does
// not take the stretch.
#pragma once

#include "pixels/Picture.h"
#include "pixels/StretchAxis.h"

#include <cstddef>
#include <cstdint>

namespace pixels {

struct BatchColumns;
struct RowKernelColumns;

// What a quotient in doubles adds before it is cut to an integer, so that
// it rounds half up exactly: a quotient short of a half lies at least
// 1 / (2 x divisor) >= 2^-41 below it, and the products err by at most
// 2^-44; the nudge lies between the two.
constexpr double kHalfUp = 0.5 + 2e-13;

// The divisor of an average, half of it, its inverse, and 2^64 / divisor
// rounded up when the divisor is below 2^28 (0 otherwise): a quotient is
// then a product's high half, exact for every sum of bytes. Exact for
// every divisor up to 2^40.
struct ExactQuotient {
    std::uint64_t nDivisor = 1;
    std::uint64_t nHalf = 0;
    std::uint64_t nReciprocal = 0;
    double fInverse = 1.0;

    // total / divisor rounded half up; total is at most 255 x the divisor.
    std::uint8_t Of(std::uint64_t total) const
    {
        // Exact while (total + half) x (reciprocal x divisor - 2^64) stays
        // below 2^64, which 256 x divisor^2 < 2^64 ensures.
        if (nReciprocal != 0)
            return static_cast<std::uint8_t>((static_cast<unsigned __int128>(total + nHalf) * nReciprocal) >> 64);
        return static_cast<std::uint8_t>(static_cast<double>(total) * fInverse + kHalfUp);
    }
    // The quotients of a pixel's three sums, the divisor's form chosen once.
    void Of3(const std::uint64_t total[3], std::uint8_t out[3]) const
    {
        if (nReciprocal != 0) {
            for (int c = 0; c < 3; ++c)
                out[c] =
                    static_cast<std::uint8_t>((static_cast<unsigned __int128>(total[c] + nHalf) * nReciprocal) >> 64);
        } else {
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>(static_cast<double>(total[c]) * fInverse + kHalfUp);
        }
    }
};

inline ExactQuotient MakeExactQuotient(std::uint64_t divisor)
{
    ExactQuotient quotient;
    quotient.nDivisor = divisor;
    quotient.nHalf = divisor / 2;
    quotient.fInverse = 1.0 / static_cast<double>(divisor);
    if (divisor < (std::uint64_t{1} << 28))
        quotient.nReciprocal =
            static_cast<std::uint64_t>(((static_cast<unsigned __int128>(1) << 64) + divisor - 1) / divisor);
    return quotient;
}

struct StretchJob {
    Picture* pDest = nullptr;
    const Picture* pSource = nullptr;
    std::int32_t nLeft = 0, nTop = 0; // the destination pixel of the first column and row spans
    Axis columns, rows;
    ExactQuotient quotient; // of columns' divisor x rows' divisor
    // The column tables of the batched average, when it takes this stretch
    // (see StretchBatch.h).
    const BatchColumns* pBatch = nullptr;
    // The tables of the row kernel, when it takes this stretch (see
    // StretchRowKernel.h); it goes before the batch kernel.
    const RowKernelColumns* pRowKernel = nullptr;
};

// The first destination pixel of the stretch's destination row r.
inline std::uint8_t* DestRow(const StretchJob& job, std::size_t r)
{
    return job.pDest->Row(job.nTop + static_cast<std::int32_t>(r)) +
           static_cast<std::size_t>(job.nLeft) * static_cast<std::size_t>(job.pDest->nPixelBytes);
}

} // namespace pixels
