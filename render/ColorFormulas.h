// The Lab and XYZ to RGB formulas (render/ColorFormulas.cpp); the CMYK one
// is inline in render/CmykFormula.h. Pure functions of their arguments,
// unclamped results.
#pragma once

namespace render {

void LabToRgb(int L, int a, int b, int& red, int& green, int& blue);
void XyzToRgb(double X, double Y, double Z, int& red, int& green, int& blue);

} // namespace render
