// What a caller sets for its loads, and what a failed load leaves for its
// message: both travel with the document.
#pragma once

#include <cstddef>
#include <cstdint>

class CMemoryBudget;
namespace pixels {
class CRowSink;
}

struct LoadOptions {
    // The most a load may hold at its peak, when it claims from no budget.
    std::uint64_t nMemoryLimit = 0; // 0: half of the physical memory
    // A run's budget that every load claims its peak from; the document
    // keeps its picture's share until a later load or its end.
    CMemoryBudget* pBudget = nullptr;
    bool bWaitForMemory = false; // a claim waits for other holders to give back
    // What the user sets the limit with, for the message of a refusal; null:
    // the environment variable.
    const char* szLimitSetting = nullptr;
    // Bytes the caller will hold beside the picture once it is loaded (its
    // writer), worked out by the caller from the file's header
    // (CPsdDocument::ReadHeaderOf): claimed with the load, so that no later
    // step waits with a picture in hand.
    std::uint64_t nCallerBytes = 0;
    // Set by a caller that keeps the picture in a form of its own (a
    // thumbnail scaled as it is decoded, a file written as it loads): the
    // load hands the picture's rows here, top first, and the document keeps
    // no bitmap of it (pixels/RowSink.h).
    pixels::CRowSink* pRowSink = nullptr;
    // Set by a caller that never shows the earlier picture once a load has
    // failed (the converter): a large run-length picture is then decoded as
    // its rows are proven, reading the file once, and a failed load leaves
    // no picture. Unset, data that fails leaves the earlier picture whole.
    bool bProveWhileDecoding = false;
};

// Which way the last load decoded its picture, for the tests and the
// benchmarks to see that a fast way was taken: its image data's rows in
// bands (proven first, or as they were decoded) on a number of threads, the
// whole block first, or the layers.
struct DecodeReport {
    enum class Route { kNone, kRows, kWholeBlock, kLayers };
    Route route = Route::kNone;
    std::size_t nThreads = 0; // threads the rows were decoded on
    bool bProvenFirst = false;
};

// Why the last load failed, beyond its code; zero where nothing was seen.
struct LoadFailure {
    int nOpenError = 0;                   // errno of an open that failed
    int nVersion = 0;                     // a file version the reader does not take
    int nDepth = 0;                       // a depth that is not shown
    std::uint64_t nNeedBytes = 0;         // what a load refused by the memory limit needed
    std::uint64_t nLimitBytes = 0;        // the limit it was refused under
    std::uint64_t nTakenBytes = 0;        // what others held of that limit then
    const char* szLimitSetting = nullptr; // LoadOptions::szLimitSetting of that load
};
