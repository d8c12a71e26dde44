// The vector form of the Lab colours (render/LabVectorForm.cpp), for x86
// processors with AVX2 and FMA; render/LabFast.cpp decides when to use it.
#pragma once

#include "pixels/Color.h"

#include <cstdint>

namespace render {

// True when the processor runs the vector form.
bool LabVectorFormAvailable();

// As LabToLimitedColors; bCheckRange sends pixels outside L 0..100, a and b
// -128..127 to the exact formula, and may be false only when there are none.
void LabVectorColors(const std::int32_t* L, const std::int32_t* a, const std::int32_t* b, int count, bool bCheckRange,
                     pixels::Rgb* colors);

} // namespace render
