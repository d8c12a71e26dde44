// The image data converted band by band: a band of rows of every channel is
// decoded and handed to the row conversion as planes while it is still in
// the cache, then the next band. No sample block of the whole picture is
// made, so the load holds little more than the bitmap, and the samples
// never travel to main memory and back.
#pragma once

#include "psd/SampleLayout.h"
#include "render/RowConverter.h"

#include <cstdint>
#include <cstdio>
#include <sys/types.h>
#include <vector>

// Whether a section of this geometry can be converted in bands: one to
// eight channels (each has a reader of its own) of one byte a sample.
bool ConvertsInBands(const SampleGeometry& geometry);

// What the bands hold besides the bitmap; the scan before them holds less.
std::uint64_t BandedWorkingBytes(const SampleGeometry& geometry, std::int32_t nWidth);

// What a scan of a run-length section's run headers found.
enum class PackedLayout {
    kSideBySide, // every channel ends at its last byte, where the row byte counts say
    kTruncated,  // the stream ends before the last channel is complete
    kOther,      // counts that do not match or a run into the next channel: decode channel after channel
};

// Walks the run headers of the run-length section at sectionStart (its row
// byte counts first) channel after channel, as decoding would, without
// storing a byte. For kSideBySide, starts receives where each channel's runs
// begin, and the channels can be read side by side, each from its own
// start, to the same bytes as channel after channel. Proves the data
// complete before anything is decoded.
PackedLayout ScanPackedChannels(FILE* stream, off_t sectionStart, const SampleGeometry& geometry, std::int64_t nHeight,
                                std::vector<off_t>& starts);

// Decodes the section whose channels start at starts (proven complete
// before: raw or run-length, bPacked) band by band and has converter draw
// each band into hBitmap, a picture of nWidth × nHeight pixels. False when
// the stream ends early all the same (the file changed under the load);
// the bitmap then holds the bands converted so far.
bool ConvertInBands(const render::CRowConverter& converter, HBITMAP hBitmap, FILE* stream,
                    const std::vector<off_t>& starts, bool bPacked, std::int32_t nWidth, std::int32_t nHeight);
