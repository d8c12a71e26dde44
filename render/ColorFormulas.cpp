// The colour formulas that turn one CMYK, multichannel or Lab pixel into red,
// green and blue. Every step is IEEE double arithmetic in a fixed order, and
// every fraction is a stored factor that is multiplied, never divided by, so
// that the same inputs give the same integers on every machine. This file
// is built without floating-point contraction (see render/CMakeLists.txt):
// a fused multiply-add would round differently and move results by one.
#include "render/ColorFormulas.h"

#include <cmath>

namespace render {

namespace {

// D65 reference white, on the scale where Y = 100.
constexpr double kWhiteX = 95.047;
constexpr double kWhiteY = 100.0;
constexpr double kWhiteZ = 108.883;

// Factors written as fractions are the doubles nearest to the quotients.
constexpr double kOneOver116 = 0.008620689655172414;    // 1/116
constexpr double kSixteenOver116 = 0.13793103448275862; // 16/116
constexpr double kOneOver7787 = 0.1284191601386927;     // 1/7.787
constexpr double kOneOver2Point4 = 0.41666666666666667; // 1/2.4, the sRGB exponent
constexpr double kCubeThreshold = 0.008856;             // below it the curve is linear
constexpr double kLinearThreshold = 0.0031308;          // sRGB: linear segment up to here

// The sRGB transfer curve for one linear channel value.
double EncodeSrgb(double value)
{
    if (value > kLinearThreshold)
        return 1.055 * std::pow(value, kOneOver2Point4) - 0.055;
    return value * 12.92;
}

// The inverse of the Lab companding for one of fx, fy, fz.
double LabInverse(double t)
{
    const double cube = std::pow(t, 3.0);
    if (cube > kCubeThreshold)
        return cube;
    return (t - kSixteenOver116) * kOneOver7787;
}

} // namespace

void XyzToRgb(double X, double Y, double Z, int& red, int& green, int& blue)
{
    const double x = X * 0.01;
    const double y = Y * 0.01;
    const double z = Z * 0.01;

    // Each product first, then the sums from left to right.
    const double r = (x * 3.2406 - z * 0.4986) - y * 1.5372;
    const double g = (y * 1.8758 - x * 0.9689) + z * 0.0415;
    const double b = (x * 0.0557 - y * 0.2040) + z * 1.0570;

    // Scaled by 256, not 255: full white comes out as 256 and the caller's
    // limiting brings it to 255.
    red = static_cast<int>(EncodeSrgb(r) * 256.0);
    green = static_cast<int>(EncodeSrgb(g) * 256.0);
    blue = static_cast<int>(EncodeSrgb(b) * 256.0);
}

void LabToRgb(int L, int a, int b, int& red, int& green, int& blue)
{
    const double fy = (static_cast<double>(L) + 16.0) * kOneOver116;
    const double fx = a * 0.002 + fy;
    const double fz = fy - b * 0.005;

    XyzToRgb(LabInverse(fx) * kWhiteX, LabInverse(fy) * kWhiteY, LabInverse(fz) * kWhiteZ, red, green, blue);
}

} // namespace render
