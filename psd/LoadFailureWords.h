// The words for a load's result, made precise by what the failed load saw:
// the one text that the viewer's box and the converter both give.
#pragma once

#include "psd/LoadOptions.h"

#include <string>

// The environment variable that sets the memory limit of the front ends.
constexpr const char* kMemoryLimitVariable = "QUARNEL_MEMORY_LIMIT";

// A phrase that begins in lower case and has no closing full stop, e.g.
// "a PSB large document (version 2), which is not supported".
std::string LoadFailureWords(int nCode, const LoadFailure& failure);
