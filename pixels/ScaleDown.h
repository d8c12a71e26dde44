// Scaling a whole picture down for thumbnails: each output pixel is the
// average of the source area it covers, partly covered source pixels
// weighted by the part they give (an exact box filter), so a picture's mean
// colour survives the scaling. The stretch's plain path (pixels/Stretch.h)
// does the work, averaging sides of any length.
#pragma once

#include "pixels/Picture.h"

#include <cstdint>
#include <memory>

namespace pixels {

// The size that gives the longer side longest pixels at most, the other
// side in proportion (rounded, at least 1). A picture that is no larger
// keeps its size, as does any picture for a longest of 0 or below.
void ScaledSize(std::int32_t width, std::int32_t height, std::int32_t longest, std::int32_t& scaledWidth,
                std::int32_t& scaledHeight);

// Fills target (3 or 4 bytes a pixel) with source scaled to its size.
// False, writing nothing, when either has no pixels or target is larger
// than source either way.
bool ScaleDown(const Picture& source, Picture& target);

// A new 3-byte picture of the given size, no larger than the source's
// either way, with the source's resolution; null when it cannot be made.
std::unique_ptr<Picture> ScaleDown(const Picture& source, std::int32_t width, std::int32_t height);

// What scaling down to a picture of the given size holds: the picture and
// its record and the stretch's tables, whatever the source's size. 0 for a
// size of 0 or below.
std::uint64_t ScaleDownBytes(std::int32_t width, std::int32_t height);

} // namespace pixels
