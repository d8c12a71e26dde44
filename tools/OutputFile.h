// Forwarding header: the all-or-nothing output file lives with the rest of
// the converter's output safety in tools/output/. Kept for the callers
// being rewritten beside this move; new code includes the file there.
#pragma once

#include "tools/output/OutputFile.h"
