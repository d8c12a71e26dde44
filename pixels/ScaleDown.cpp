/*
 * Works out a thumbnail's size, its memory cost and its pixels. One ScaleDown allocates the
 * target, gives it the source's resolution and passes it to the other, which fills it with a
 * single Stretch over both whole pictures. ScaleDownBytes needs only the size, so it can be asked
 * before anything is allocated.
 */
#include "pixels/ScaleDown.h"

#include "pixels/Stretch.h"
#include "pixels/StretchAxis.h"

#include <algorithm>
#include <limits>

namespace pixels {

void ScaledSize(std::int32_t width, std::int32_t height, std::int32_t longest, std::int32_t& scaledWidth,
                std::int32_t& scaledHeight)
{
    scaledWidth = width;
    scaledHeight = height;
    const std::int32_t longer = std::max(width, height);
    if (longest <= 0 || longer <= longest)
        return;
    const auto scale = [&](std::int32_t side) {
        // Rounded half up in 64 bits: 4000 x 3000 with longest 150 gives (3000 * 150 * 2 + 4000) /
        // 8000 = 113. The floor of 1 keeps a thin strip from vanishing.
        const std::int64_t scaled =
            (static_cast<std::int64_t>(side) * longest * 2 + longer) / (2 * std::int64_t{longer});
        return static_cast<std::int32_t>(std::max<std::int64_t>(scaled, 1));
    };
    scaledWidth = width == longer ? longest : scale(width);
    scaledHeight = height == longer ? longest : scale(height);
}

bool ScaleDown(const Picture& source, Picture& target)
{
    if (!source.HasPixels() || !target.HasPixels() || target.nWidth > source.nWidth || target.nHeight > source.nHeight)
        return false;
    // Every sum of a whole picture fits: its sides are averaged whatever
    // their length.
    const PixelRect whole{0, 0, target.nWidth, target.nHeight};
    // Passing the largest longest lifts the default limit of 1 << 20, beyond which a shrinking
    // side would be sampled.
    return Stretch(source, PixelRect{0, 0, source.nWidth, source.nHeight}, target, whole, whole,
                   std::numeric_limits<std::int32_t>::max());
}

std::unique_ptr<Picture> ScaleDown(const Picture& source, std::int32_t width, std::int32_t height)
{
    if (!source.HasPixels() || width <= 0 || height <= 0 || width > source.nWidth || height > source.nHeight)
        return nullptr;
    std::unique_ptr<Picture> scaled = MakeRgbPicture(width, height, PictureStart::kToOverwrite);
    if (!scaled)
        return nullptr;
    scaled->nXPelsPerMeter = source.nXPelsPerMeter;
    scaled->nYPelsPerMeter = source.nYPelsPerMeter;
    if (!ScaleDown(source, *scaled))
        return nullptr;
    return scaled;
}

std::uint64_t ScaleDownBytes(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // The picture and its record, then the two axes' tables and the bands'
    // shared state.
    constexpr std::uint64_t kRecordBytes = 4096;
    // One Span for each output column and row; widened before adding, so two large sides cannot
    // overflow.
    return RgbPictureBytes(width, height) + kRecordBytes +
           (static_cast<std::uint64_t>(width) + static_cast<std::uint64_t>(height)) * sizeof(Span);
}

} // namespace pixels
