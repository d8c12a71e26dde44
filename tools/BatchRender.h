// The batch form of the converter: every input is loaded into its own
// document and written into the output folder as NAME.png or NAME.bmp,
// several files at once. Lines come out in the order of the inputs.
#pragma once

#include "psd/MemoryBudget.h"
#include "tools/RenderOptions.h"

#include <ostream>

// Every job claims from budget before it allocates, and waits while other
// jobs hold what it needs. bProgress: err is a terminal that may show a
// progress line. Returns the exit status (RenderExit).
int RenderBatch(const RenderOptions& options, CMemoryBudget& budget, std::ostream& out, std::ostream& err,
                bool bProgress);
