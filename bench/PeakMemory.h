// Peak memory of one load, measured two ways: the high-water mark of the
// heap (every operator new the load makes, HeapCounter.h) and, as a check
// that nothing escapes the heap count, the growth of the process's resident
// set (the kernel's peak RSS, reset before the load; the kernel updates its
// counts lazily, so this one is approximate). The work runs in a child
// process whose allocator maps every large block afresh, so that memory kept
// from earlier work cannot hide the growth.
#pragma once

#include <cstddef>
#include <functional>

struct PeakMemory {
    std::size_t nHeapBytes = 0; // heap high-water mark above what was live before
    std::size_t nRssBytes = 0;  // resident set high-water mark above the resident set before; 0 if unknown
};

PeakMemory MeasurePeakMemory(const std::function<void()>& work);
