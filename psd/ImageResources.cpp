#include "psd/PsdDocument.h"
// placeholder: not written yet
void ImageResourceBlock::Reset() {}
bool CPsdDocument::ReadImageResources(FILE*, ImageResourceBlock&) { return false; }
