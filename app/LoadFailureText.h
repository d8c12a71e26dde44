// What the viewer tells the user when a file does not load.
#pragma once

#include "platform/core/cstring.h"
#include "psd/LoadOptions.h"

// Names the file and says in words why it cannot be shown: the words the
// converter gives for the load's result code and what the failed load saw
// (a file that cannot be opened gets the system's reason). No code number
// appears in the text.
CString LoadFailureText(const CString& strPath, int nLoadResult, const LoadFailure& failure);
