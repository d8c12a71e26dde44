// Forwarding header: the copy of standard input lives with the rest of the
// converter's output safety in tools/output/. Kept for the callers being
// rewritten beside this move; new code includes the file there.
#pragma once

#include "tools/output/StandardInput.h"
