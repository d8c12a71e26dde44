// The memory limit of loads: sizes as users write them, the environment's
// setting for the front ends, and the default. The reader itself reads no
// environment; its limit comes with the document's load options.
#pragma once

#include <cstdint>
#include <string_view>

// Half of the machine's physical memory: a picture that needs more would
// push the machine into swapping or the kernel's out-of-memory killer.
// Without an answer from the system there is no limit.
std::uint64_t DefaultMemoryLimit();

// QUARNEL_MEMORY_LIMIT when it holds a size above 0; false (nBytes left
// alone) when it is unset or holds anything else, which the limit ignores.
bool EnvironmentMemoryLimit(std::uint64_t& nBytes);

// A size as a user writes it: decimal bytes, or with a suffix K, M or G
// (either case) for binary multiples, e.g. "268435456", "256M", "1G",
// "512K". False for anything else or a size beyond 64 bits; nBytes is then
// left alone.
bool ParseMemorySize(std::string_view text, std::uint64_t& nBytes);
