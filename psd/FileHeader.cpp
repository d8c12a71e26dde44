#include "psd/PsdDocument.h"
// placeholder: not written yet
bool CPsdDocument::ReadHeader(FILE*, PsdHeader&) { return false; }
