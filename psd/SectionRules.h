// Rules of the image data that both roads to a picture keep: what the
// placeholder's size vouches for, and the resolution a picture carries.
#pragma once

#include "psd/PsdDocument.h"
#include "psd/SampleGeometry.h"

#include <cstdint>

// The fewest bytes image data of this geometry can take in the file: the
// whole section raw, or run-length rows of two bytes for every 128 (and
// their byte counts). A file that holds less cannot fill the picture.
inline std::int64_t FewestImageDataBytes(const SampleGeometry& geometry, std::int32_t nHeight, bool bPacked)
{
    if (!bPacked)
        return geometry.nSectionBytes;
    return geometry.nChannels * nHeight * 2 + (geometry.nSectionBytes + 127) / 128 * 2;
}

// The picture's resolution in pixels per metre: the resolution resource's,
// or 72 pixels an inch for a file without one.
inline void PixelsPerMetre(const CPsdDocument& document, std::int32_t& nHorizontal, std::int32_t& nVertical)
{
    constexpr std::int32_t kDefaultPixelsPerMetre = 3780;
    nHorizontal = kDefaultPixelsPerMetre;
    nVertical = kDefaultPixelsPerMetre;
    if (document.m_bResolutionInfoLoaded) {
        nHorizontal = document.m_resolution.nHRes * 10000 / 254;
        nVertical = document.m_resolution.nVRes * 10000 / 254;
    }
}
