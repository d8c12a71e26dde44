// What the viewer tells the user when a file does not load.
#pragma once

#include "platform/core/cstring.h"

// Names the file and says in words why it cannot be shown, from the load's
// result code; a file that cannot be opened also gets the system's reason
// for nOpenError (the errno the failed open left; 0 when there is none). No
// code number appears in the text.
CString LoadFailureText(const CString& strPath, int nLoadResult, int nOpenError);
