// The box filter fed one source row at a time, top row first, so that a
// picture can be scaled as a load makes its rows, without all of them at
// once: the exact average of the stretch's plain path (StretchPlain.h),
// pixel for pixel. Each output row is written into the target as soon as
// its last source row has come. An output row keeps the bytes of its first
// source row and adds up those of its middle rows as they come; its last
// row completes the sums down (a row that lies across two output rows ends
// the first and starts the next), which are then averaged across.
#pragma once

#include "pixels/Picture.h"
#include "pixels/StretchAxis.h"
#include "pixels/StretchJob.h"

#include <cstdint>
#include <vector>

namespace pixels {

class CBoxScaler {
public:
    // target (a 3- or 4-byte picture with pixels, no larger than the source
    // either way) must outlive the scaler; for any other target the scaler
    // writes nothing.
    CBoxScaler(std::int32_t sourceWidth, std::int32_t sourceHeight, Picture& target);

    // Adds the next source row: sourceWidth pixels of blue, green, red.
    // Rows past the last are ignored.
    void AddRow(const std::uint8_t* bgr);

    // Whether every source row has been added.
    bool Done() const { return m_nSourceRow == m_nSourceHeight; }

    // What a scaler holds for a source of that width onto that size, beside
    // its target.
    static std::uint64_t ScalerBytes(std::int32_t sourceWidth, std::int32_t width, std::int32_t height);

private:
    template <typename Sum, typename Middle>
    void Add(const std::uint8_t* bgr, std::vector<Sum>& sums, std::vector<Middle>& middle);

    const std::int32_t m_nSourceWidth;
    const std::int32_t m_nSourceHeight;
    Picture& m_target;
    Axis m_columns;
    Axis m_rows;
    ExactQuotient m_quotient;
    // Per source column and channel: the output row's first source row; its
    // sums down, in 32 bits while 255 times the source height fits; and the
    // sums of its middle rows, in the fewest bits their count needs.
    std::vector<std::uint8_t> m_first;
    std::vector<std::uint32_t> m_narrowSums;
    std::vector<std::uint64_t> m_wideSums;
    std::vector<std::uint16_t> m_shortMiddle;
    std::vector<std::uint32_t> m_middle;
    std::vector<std::uint64_t> m_longMiddle;
    std::int32_t m_nSourceRow = 0;
    std::int32_t m_nOutputRow = 0;
};

} // namespace pixels
