// The entry point with a report of its memory: the bytes it asked the budget
// for and the most it held, which must never be more.
#pragma once

#include "compositor/LayerStack.h"

#include <cstdint>

struct CompositeReport {
    std::uint64_t nPlannedBytes = 0;
    std::uint64_t nPeakBytes = 0;
};

CompositeOutcome CompositeLayersReporting(const LayerStack& stack, const CompositeBudget& budget,
                                          const CompositeSink& sink, CompositeReport& report);
