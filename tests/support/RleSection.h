// Run-length image data sections built from planes, and the picture that a
// section gives when read from memory: the whole block decoded channel
// after channel, on one thread, the reference every faster way must meet.
#pragma once

#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/PackBitsEncoder.h"
#include "tests/support/PsdBuilder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

// A run-length section of the planes, channel after channel, one packed row
// at a time with its byte count; change(c, y, packed) may alter a row
// before it is counted.
template <typename Change> Bytes RleSection(const Bytes& planes, int channels, int height, int width, Change change)
{
    ByteWriter counts;
    ByteWriter rows;
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < height; ++y) {
            Bytes packed;
            PackBitsRow(planes.data() + static_cast<std::ptrdiff_t>((c * height + y) * width),
                        static_cast<std::size_t>(width), packed);
            change(c, y, packed);
            counts.U16(static_cast<unsigned>(packed.size()));
            rows.Append(packed);
        }
    }
    ByteWriter section;
    section.U16(1).Append(counts.Get()).Append(rows.Get());
    return section.Get();
}

inline std::vector<COLORREF> SectionPicture(const PsdHeader& header, const Bytes& section)
{
    CPsdDocument document;
    document.m_header = header;
    // A stream over memory has no file to read at offsets: the whole block.
    Bytes bytes = section;
    FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr)
        return {};
    EXPECT_EQ(document.ReadImageData(stream), LoadResult::kOk);
    std::fclose(stream);
    EXPECT_EQ(document.m_decodeReport.route, DecodeReport::Route::kWholeBlock);
    return BitmapPixels(document.m_hBitmap);
}
