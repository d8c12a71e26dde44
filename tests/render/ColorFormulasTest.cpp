#include "psd/PsdDocument.h"

#include <gtest/gtest.h>

namespace {

struct Rgb {
    int red;
    int green;
    int blue;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& rgb)
{
    return out << "(" << rgb.red << ", " << rgb.green << ", " << rgb.blue << ")";
}

Rgb Xyz(double X, double Y, double Z)
{
    Rgb rgb{};
    CPsdDocument::XyzToRgb(X, Y, Z, rgb.red, rgb.green, rgb.blue);
    return rgb;
}

Rgb Lab(int L, int a, int b)
{
    Rgb rgb{};
    CPsdDocument::LabToRgb(L, a, b, rgb.red, rgb.green, rgb.blue);
    return rgb;
}

Rgb Cmyk(double c, double m, double y, double k)
{
    Rgb rgb{};
    CPsdDocument::CmykToRgb(c, m, y, k, rgb.red, rgb.green, rgb.blue);
    return rgb;
}

// Exact integers: the formulas fix every constant and the order of every
// operation, so one rounding step off shows up here.
TEST(ColorFormulas, GiveExactlyTheKnownValues)
{
    struct Case {
        const char* what;
        Rgb got;
        Rgb expected;
    };
    const Case cases[] = {
        // Scaled by 256: the reference white comes out above 255.
        {"XYZ white", Xyz(95.047, 100.0, 108.883), {256, 256, 255}},
        {"XYZ black", Xyz(0, 0, 0), {0, 0, 0}},
        // By hand, all in the linear segment: 0.001 x {-1.5372, 1.8758,
        // -0.2040} x 12.92 x 256 = -5.08, 6.20, -0.67, truncated toward zero.
        {"XYZ dark, truncated toward zero", Xyz(0, 0.1, 0), {-5, 6, 0}},

        {"Lab white", Lab(100, 0, 0), {256, 256, 255}},
        {"Lab lightest of a picture", Lab(99, 0, 0), {253, 253, 253}},
        {"Lab middle gray", Lab(50, 0, 0), {119, 119, 119}},
        {"Lab black", Lab(0, 0, 0), {0, 0, 0}},
        // Across the threshold of the cube test the grays rise steadily.
        {"Lab L=5", Lab(5, 0, 0), {16, 16, 16}},
        {"Lab L=7", Lab(7, 0, 0), {21, 21, 21}},
        {"Lab L=8", Lab(8, 0, 0), {23, 23, 23}},
        {"Lab L=9", Lab(9, 0, 0), {25, 25, 25}},
        {"Lab just outside the gamut, unclamped", Lab(53, 80, 67), {255, -1, 0}},
        {"Lab far outside the gamut, unclamped", Lab(50, -128, 127), {-577, 153, -218}},

        {"CMYK no ink", Cmyk(0, 0, 0, 0), {255, 255, 255}},
        {"CMYK full black", Cmyk(0.3, 0.2, 0.9, 1.0), {0, 0, 0}},
        {"CMYK full black over no ink", Cmyk(0, 0, 0, 1.0), {0, 0, 0}},
        {"CMYK full cyan", Cmyk(1, 0, 0, 0), {0, 255, 255}},
        {"CMYK halves round up", Cmyk(0.5, 0.5, 0.5, 0), {128, 128, 128}},
        {"CMYK white of an 8-bit picture", Cmyk(1.0 / 256, 1.0 / 256, 1.0 / 256, 1.0 / 256), {253, 253, 253}},
        // By hand: 255 x {0.75, 0.25, 0.5} + 0.5 = 191.75, 64.25, 128, floored.
        {"CMYK quarters", Cmyk(0.25, 0.75, 0.5, 0), {191, 64, 128}},
        // By hand: half black; every ink v = i x 0.5 + 0.5.
        {"CMYK half black", Cmyk(0, 0.5, 1, 0.5), {128, 64, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

} // namespace
