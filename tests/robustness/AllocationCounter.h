// Counts the memory that the code under test asks for through operator new
// (the document's buffers and the display bitmap all come from there): the
// largest single request and the highest total held at once, between Start
// and Stop. The counting operators replace the global ones in the test
// binary that links AllocationCounter.cpp.
#pragma once

#include <cstddef>

namespace AllocationCounter {

struct Figures {
    std::size_t nLargest = 0; // bytes of the largest single request
    std::size_t nPeak = 0;    // most bytes held at once above the level at Start
};

void Start();
Figures Stop();

} // namespace AllocationCounter
