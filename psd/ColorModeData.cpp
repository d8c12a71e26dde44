#include "psd/PsdDocument.h"
// placeholder: not written yet
bool CPsdDocument::ReadColorModeData(FILE*, ColorModeData&) { return true; }
