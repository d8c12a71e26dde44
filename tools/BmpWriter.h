// Forwarding header: the BMP writer and the format it writes live in
// imagefile/ (imagefile/BmpWriter.h, imagefile/BmpFormat.h). Kept, with the
// headers call in the bitmap header's terms, for the callers being
// rewritten beside this move; new code uses imagefile/ itself.
#pragma once

#include "imagefile/BmpFormat.h"
#include "imagefile/BmpWriter.h"
#include "platform/core/gdi.h"

#include <cstddef>
#include <limits>

using imagefile::kBmpHeadersSize;
using imagefile::WriteBmp;

// The headers of the 24-bit bottom-up picture info describes, whose store
// takes pixelBytes; false when the format cannot hold it. An info of no
// size asks only whether pixelBytes fit (the headers are then left as
// they are).
inline bool MakeBmpHeaders(const BITMAPINFOHEADER& info, std::size_t pixelBytes, BYTE (&headers)[kBmpHeadersSize])
{
    if (info.biWidth == 0 && info.biHeight == 0)
        return pixelBytes <= std::numeric_limits<std::uint32_t>::max() - kBmpHeadersSize;
    return pixelBytes == imagefile::BmpRowBytes(info.biWidth) * static_cast<std::uint64_t>(info.biHeight) &&
           imagefile::MakeBmpHeaders({info.biWidth, info.biHeight, info.biXPelsPerMeter, info.biYPelsPerMeter},
                                     headers);
}
