// Peak heap use of one piece of work. The benchmark binary replaces the
// global operator new and delete (HeapCounter.cpp) so that every C++
// allocation the load makes (sample block, stream buffer, display bitmap)
// is counted with the size the allocator really reserved for it.
#pragma once

#include <cstddef>

namespace HeapCounter {

// Bytes allocated through operator new and not yet released.
std::size_t LiveBytes();

// Starts a new high-water mark at the current live bytes.
void ResetPeak();

// Highest live bytes since the last ResetPeak.
std::size_t PeakBytes();

} // namespace HeapCounter
