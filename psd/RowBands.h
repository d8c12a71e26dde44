// The image data read row by row, in bands of rows on the process's
// threads. Raw rows lie at fixed places; a run-length row lies where the
// row byte counts say and is independent of the others once it is known to
// decode on its own (psd/PackBits.h). Each thread reads its rows with pread,
// decodes a band of every channel into planes of its own and hands them to
// the load's target (psd/BandTarget.h).
#pragma once

#include "psd/BandTarget.h"
#include "psd/SampleGeometry.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

// Where each row of each channel starts, channel after channel, and where
// the last one ends.
struct RowPlan {
    std::vector<off_t> starts;
    bool bPacked = false;
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::int64_t nChannels = 0;
};

// Whether a section of this geometry can be read row by row: one to eight
// channels (each a plane of its own in a band) of one byte a sample.
bool ReadsRowByRow(const SampleGeometry& geometry);

// The plan of a section of this geometry, its rows not found yet: what the
// memory its reading takes is worked out from.
RowPlan PlanRows(const SampleGeometry& geometry, std::int32_t nWidth, std::int32_t nHeight, bool bPacked);
// Finds where the plan's rows start in a section at sectionStart: raw rows
// at fixed places (the file holds their bytes), run-length ones from the
// row byte counts in the open file fd. False when the file ends inside the
// counts.
bool FindRowStarts(int fd, off_t sectionStart, RowPlan& plan);

// The bands a load's rows are cut into and the threads that decode them:
// one for a small picture; for a large one all the process has, but for a
// sink, which takes its bands on one thread, a few for run-length rows and
// one for raw ones, unless their conversion is slow (bSlowConversion).
struct BandPlan {
    std::int32_t nBandRows = 1;
    std::size_t nThreads = 1;
};
BandPlan PlanBands(const RowPlan& rows, bool bToSink, bool bSlowConversion);
// The plan on at most nThreads threads, its bands sized for them.
BandPlan WithThreads(const RowPlan& rows, std::size_t nThreads, bool bToSink);
// The rows of a band on one thread, for a picture of this size: what the
// whole block and the layers hand a sink at a time.
std::int32_t OneThreadBandRows(std::int32_t nWidth, std::int32_t nHeight);

// What reading rows in bands holds besides the target: the plan's row
// starts and, for each thread, its read buffer and its planes.
std::uint64_t RowBandsBytes(const RowPlan& rows, const BandPlan& bands);

// Proves every run-length row to decode on its own, on the threads, without
// storing a byte. False when one does not or the file ends first.
bool ProveRows(int fd, const RowPlan& rows, const BandPlan& bands);

// Decodes the rows band by band on the threads and draws each into target,
// each row checked as ProveRows checks it. False when a row does not decode
// on its own, the file ends first, or the target takes no more; the target
// then holds what was drawn before.
bool DrawRows(int fd, const RowPlan& rows, const BandPlan& bands, CBandTarget& target);
