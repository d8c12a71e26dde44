#include "psd/PsdDocument.h"
// placeholder: not written yet
void CPsdDocument::CreateDisplayBitmap(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int16_t) {}
