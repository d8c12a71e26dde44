// Run-length image data decoded on several threads. Once every row of every
// channel is proven to decode on its own to exactly the picture's width
// within its byte count, the rows are independent of each other: bands of
// rows are then read and decoded on the process's worker threads and drawn
// into the bitmap, each band by one thread. The proof runs on the threads
// too, before the bitmap is made, so that data that fails it leaves the
// earlier picture whole. A caller that keeps no earlier picture can skip
// the proof: the decode checks every row as it goes and says when one
// fails, and the caller then starts over another way.
#pragma once

#include "psd/DisplayRowSink.h"
#include "psd/SampleLayout.h"
#include "render/RowConverter.h"

#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <vector>

// Whether a run-length section of this geometry is decoded on several
// threads: one to eight channels of one byte a sample, a picture large
// enough for threads to pay, and threads to be had.
bool DecodesInParallel(const SampleGeometry& geometry, std::int32_t nWidth, std::int32_t nHeight);

// What the decoding on several threads holds besides the bitmap (or, with
// bBandBitmaps, besides what a row sink holds: each thread then draws into
// a bitmap of a band of its own).
std::uint64_t ParallelWorkingBytes(const SampleGeometry& geometry, std::int32_t nWidth, std::int32_t nHeight,
                                   bool bBandBitmaps);

// Reads the row byte counts of the run-length section at sectionStart of
// the open file fd. Gives where each row starts, channel after channel, and
// where the last one ends; nothing when the file ends inside the counts.
std::optional<std::vector<off_t>> ReadRowStarts(int fd, off_t sectionStart, const SampleGeometry& geometry,
                                                std::int32_t nHeight);

// Proves every row of every channel to decode on its own, reading each
// from rowStarts. False when one does not or the file ends first, and the
// scan of the whole section then decides.
bool ProveRowsInParallel(int fd, const std::vector<off_t>& rowStarts, const SampleGeometry& geometry,
                         std::int32_t nWidth, std::int32_t nHeight);

// Decodes the rows in bands on several threads, each row checked as the
// proof checks it, and has converter draw them into hBitmap. False when a
// row does not decode on its own or the file ends first (after a proof:
// it changed under the load); the bitmap then holds the bands drawn so far.
bool ConvertInParallel(const render::CRowConverter& converter, HBITMAP hBitmap, int fd,
                       const std::vector<off_t>& rowStarts, const SampleGeometry& geometry, std::int32_t nWidth,
                       std::int32_t nHeight);

// The same decoding, each band drawn into a band bitmap of its thread and
// handed to sink in order, top band first; the sink has begun the picture.
// On false the sink has taken the bands before the one that failed.
bool ConvertInParallel(const render::CRowConverter& converter, CDisplayRowSink& sink, int fd,
                       const std::vector<off_t>& rowStarts, const SampleGeometry& geometry, std::int32_t nWidth,
                       std::int32_t nHeight);
