// One StretchBlt call as its workers see it: the surfaces, where the
// destination lies in its surface, the tables of both axes and the
// divisor's forms that make a quotient exact.
#pragma once

#include "platform/core/gdi.h"
#include "platform/core/stretchaxis.h"

#include <cstddef>
#include <cstdint>

namespace platform {

struct BatchColumns;
struct PermuteColumns;

struct Stretch {
    GdiBitmap* dest;
    const GdiBitmap* source;
    int xDest, yDest;
    int firstX, firstY; // the first destination offsets inside the surface
    Axis columns, rows;
    double fInverse; // 1 / (columns' divisor x rows' divisor)
    // The divisor, half of it, and 2^64 / divisor rounded up when the
    // divisor is below 2^28 (0 otherwise): a quotient is then a product's
    // high half, exact for every sum of bytes.
    std::uint64_t nDivisor = 1;
    std::uint64_t nHalf = 0;
    std::uint64_t nReciprocal = 0;
    // The column tables of the batched average, when it can take this
    // stretch (see stretchbatch.h).
    const BatchColumns* pBatch = nullptr;
    // The tables of the row kernel that permutes bytes, when it can take
    // this stretch (see stretchpermute.h); it goes before the batches.
    const PermuteColumns* pPermute = nullptr;
};

// What a quotient in doubles adds before it is cut to an integer, so that
// it rounds half up exactly: a quotient short of a half lies at least
// 1 / divisor >= 2^-40 below it, and the products err by at most 2^-44;
// the nudge lies between the two.
constexpr double kHalfUp = 0.5 + 2e-13;

// The first destination pixel of the stretch's destination row r.
inline BYTE* DestRow(const Stretch& st, std::size_t r)
{
    return st.dest->Row(st.yDest + st.firstY + static_cast<LONG>(r)) +
           static_cast<std::size_t>(st.xDest + st.firstX) * static_cast<std::size_t>(st.dest->nPixelBytes);
}

} // namespace platform
