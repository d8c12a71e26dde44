#include "psd/PsdDocument.h"
// placeholder: not written yet
int CPsdDocument::ReadImageData(FILE*) { return -6; }
