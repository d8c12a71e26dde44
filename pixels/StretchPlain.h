// The plain path of a stretch, for every processor and every pixel size (3
// or 4 bytes a pixel either side): a copy or the nearest pixels where
// neither axis averages, and otherwise the exact average, each destination
// row summing the source rows it covers a piece of columns at a time, then
// across (StretchAcross.h). It holds no buffer that grows with the source:
// a piece's sums live on the stack, and the rows are reached by their
// stride.
#pragma once

#include "pixels/StretchJob.h"

#include <cstddef>

namespace pixels {

// Destination rows [begin, end) of a stretch that averages along neither
// axis: each destination pixel is one source pixel.
void CopyNearestRows(const StretchJob& job, std::size_t begin, std::size_t end);

// Destination rows [begin, end) of a stretch that averages along an axis.
void AverageRows(const StretchJob& job, std::size_t begin, std::size_t end);

} // namespace pixels
