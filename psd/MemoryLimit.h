// The memory limit of a load: the image data stage adds up what a load will
// hold at its peak and refuses, before allocating anything, a picture that
// would need more (LoadResult::kImageDataFailed). The limit is the value
// set with SetLoadMemoryLimit, else QUARNEL_MEMORY_LIMIT from the
// environment, else half of the machine's physical memory.
#pragma once

#include <cstdint>
#include <string_view>

// The limit in force, in bytes.
std::uint64_t LoadMemoryLimit();

// Sets the limit for every thread of the process; 0 goes back to the
// environment's or the default one.
void SetLoadMemoryLimit(std::uint64_t nBytes);

// QUARNEL_MEMORY_LIMIT when it holds a size above 0; false (nBytes left
// alone) when it is unset or holds anything else, which the limit ignores.
bool EnvironmentMemoryLimit(std::uint64_t& nBytes);

// A size as a user writes it: decimal bytes, or with a suffix K, M or G
// (either case) for binary multiples, e.g. "268435456", "256M", "1G",
// "512K". False for anything else or a size beyond 64 bits; nBytes is then
// left alone.
bool ParseMemorySize(std::string_view text, std::uint64_t& nBytes);

// Whether the calling thread's last load ended because of the limit. Each
// thread has its own answer, so loads on several threads do not mix.
bool LastLoadExceededMemoryLimit();
