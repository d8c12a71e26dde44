#include "psd/PsdDocument.h"
// placeholder: not written yet
void CPsdDocument::ConvertPixels(const BYTE*) {}
