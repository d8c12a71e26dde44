// Run-length channels read side by side. The file stores the channels one
// after the other; decoding them in that order writes every channel across
// the whole sample block, once a channel. Read side by side, a piece of every
// channel at a time, each band of the block is written once, while it is in
// the cache (a 4096 x 4096 CMYK load took an eighth less time).
#pragma once

#include "platform/core/win32.h"
#include "psd/SampleLayout.h"

#include <cstdint>
#include <cstdio>
#include <sys/types.h>
#include <vector>

// Whether a section of this geometry is worth reading side by side: two to
// eight channels (every reader has its own block buffer) of one byte a
// sample.
bool ReadsSideBySide(const SampleGeometry& geometry);

// The memory the side-by-side reading holds besides the block: a reader
// and a piece of decoded bytes for every channel, and the reader of the row
// byte counts.
std::uint64_t SideBySideWorkingBytes(const SampleGeometry& geometry);

// Reads the run-length section at sectionStart, the stream's position (its
// row byte counts first), side by side into the block. The row byte counts say where each
// channel starts, but they are not trusted: the result is accepted only when
// it is what decoding channel after channel gives, that is when every
// channel ends exactly at its last byte, with no run reaching into the next
// channel, and exactly where the next channel was started. False when that
// does not hold or the stream ends first; the stream is then left anywhere
// and the block half written, and the caller decodes channel after channel.
bool ReadPackedSideBySide(FILE* stream, off_t sectionStart, const SampleGeometry& geometry, std::int64_t nHeight,
                          BYTE* pBlock);

// What a scan of a run-length section's run headers found.
enum class PackedLayout {
    kSideBySide, // every channel ends at its last byte, where the row byte counts say
    kTruncated,  // the stream ends before the last channel is complete
    kOther,      // counts that do not match or a run into the next channel: decode channel after channel
};

// Walks the run headers of the run-length section at sectionStart (its row
// byte counts first) channel after channel, as decoding would, without
// storing a byte. For kSideBySide, starts receives where each channel's runs
// begin. Proves the data complete before anything is decoded.
PackedLayout ScanPackedChannels(FILE* stream, off_t sectionStart, const SampleGeometry& geometry, std::int64_t nHeight,
                                std::vector<off_t>& starts);
