#include "psd/PsdDocument.h"
// placeholder: not written yet
bool CPsdDocument::SkipLayerAndMaskInfo(FILE*) { return false; }
