// Run-length (PackBits) decoding of the image data section's channels.
#pragma once

#include "psd/SampleLayout.h"
#include "psd/StreamReader.h"

#include <cstdint>

// Decodes nChannels channels of nChannelBytes bytes each into the scatter.
// A channel's count is tested only before each header byte, so a run that
// ends past a channel's end is stored in full and the next channel starts
// behind it. False when the stream ends before the last channel is complete.
bool DecodePackBits(CStreamReader& reader, std::int64_t nChannels, std::int64_t nChannelBytes, CSampleScatter& out);

// Where the decoding of one channel stands between calls of
// DecodePackBitsPart: the part of a run that did not fit the last piece.
struct PackBitsProgress {
    std::int64_t nLiteralLeft = 0; // literal bytes still to read and store
    std::int64_t nRepeatLeft = 0;  // copies of nRepeatValue still to store
    BYTE nRepeatValue = 0;
};

// The header byte that starts no run; writers may put it anywhere.
constexpr BYTE kNoOpHeader = 128;

// The run a header byte h starts: 0..127 a literal of h + 1 bytes, 129..255
// 257 - h copies of the byte that follows, 128 no run at all (both counts
// 0). Every decoder of the section takes its runs' lengths from here.
inline void RunFromHeader(BYTE header, PackBitsProgress& run)
{
    run.nLiteralLeft = header < 128 ? header + 1 : 0;
    run.nRepeatLeft = header > 128 ? 257 - header : 0;
    run.nRepeatValue = 0;
}

// Bytes a run just read from its header takes in the stream: the header and
// the literal's bytes or the repeat's value; the longest takes 129.
constexpr std::ptrdiff_t kLongestStoredRun = 129;
inline std::ptrdiff_t StoredRunBytes(const PackBitsProgress& run)
{
    return 1 + (run.nRepeatLeft > 0 ? 1 : static_cast<std::ptrdiff_t>(run.nLiteralLeft));
}

// Reads the next run's header, and for a repeat its value byte, into run;
// a literal's bytes are left in the stream. False when the stream ends
// first.
bool ReadPackBitsRun(CStreamReader& reader, PackBitsProgress& run);

// Whole runs that lie in the bytes [p, pEnd) of a reader's block, handed to
// take(run, data) one after the other (data: a literal's bytes) without a
// call per byte, as long as take takes them (returns true). Stops where a
// run might reach past pEnd, leaving the rest to ReadPackBitsRun; returns
// where it stopped. At least kRunSlack bytes follow each literal's data, so
// that take may copy literals in whole blocks of 16 bytes.
constexpr std::ptrdiff_t kRunSlack = 16;
template <typename Take> const BYTE* TakeBufferedRuns(const BYTE* p, const BYTE* pEnd, Take take)
{
    while (pEnd - p >= kLongestStoredRun + kRunSlack) {
        PackBitsProgress run;
        RunFromHeader(*p, run);
        if (run.nRepeatLeft > 0)
            run.nRepeatValue = p[1];
        if (!take(run, p + 1))
            break;
        p += StoredRunBytes(run);
    }
    return p;
}

// Decodes the next nCount bytes of one channel into pOut, reading headers
// only while fewer than nCount bytes are decoded, as DecodePackBits does at
// a channel's end; what a run holds beyond nCount is kept in progress for
// the next call. False when the stream ends first.
bool DecodePackBitsPart(CStreamReader& reader, PackBitsProgress& progress, BYTE* pOut, std::int64_t nCount);
