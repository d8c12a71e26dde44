// Memory advice for the large buffers of a picture.
#pragma once

#include <cstddef>

namespace pixels {

// A picture's buffers run to tens of megabytes, and touching that much fresh
// memory in ordinary pages costs more than writing the picture into it: the
// whole huge pages inside the buffer are asked for as such, as far as free
// ones are at hand where a fault could otherwise stall on compacting
// fragmented memory (see memory.cpp). A refusal changes nothing but speed.
void AdviseHugePages(void* pBytes, std::size_t nBytes);

} // namespace pixels
