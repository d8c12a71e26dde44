// Every blend mode against its published formula: the separable and
// non-separable modes as the PDF reference and the W3C compositing
// recommendation defines them, the others (linear burn and dodge, vivid,
// linear and pin light, hard mix, subtract, divide, darker and lighter
// colour, dissolve) as the desktop editors document them.
#include "StackBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Formula = std::function<double(double b, double s)>;

// The white backdrop is tested before the black source, so black burnt over white gives 1 and not
// 0. The second test keeps s = 0 out of the division. For b = 0.75 and s = 0.5 the result is 1 -
// 0.25 / 0.5 = 0.5.
double Burn(double b, double s)
{
    return b == 1 ? 1 : s == 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
}
double Dodge(double b, double s)
{
    return b == 0 ? 0 : s == 1 ? 1 : std::min(1.0, b / (1 - s));
}
// Multiplies by 2s in the lower half and screens with 2s - 1 in the upper half. Both halves give b
// at s = 0.5, so there is no jump. For b = 0.5 and s = 0.75 the screen part is 0.5 + 0.5 - 0.25 =
// 0.75.
double Hard(double b, double s)
{
    return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);
}

// One mode whose channels are mixed independently: the formula takes one channel of backdrop and
// source, both in 0 to 1. The key is four characters long, so shorter names carry a trailing space
// that belongs to them.
struct SeparableCase {
    const char* what;
    const char* key;
    Formula formula;
};

// Modes built from others reuse the helpers: overlay is Hard with its arguments swapped, so the
// backdrop chooses the half, and vivid light hands Burn or Dodge a source stretched to the full
// range. Divide settles a zero source before dividing: 0 over 0 stays 0, anything else becomes 1.
const SeparableCase kSeparable[] = {
    {"normal", "norm", [](double, double s) { return s; }},
    {"darken", "dark", [](double b, double s) { return std::min(b, s); }},
    {"multiply", "mul ", [](double b, double s) { return b * s; }},
    {"colour burn", "idiv", Burn},
    {"linear burn", "lbrn", [](double b, double s) { return std::max(0.0, b + s - 1); }},
    {"lighten", "lite", [](double b, double s) { return std::max(b, s); }},
    {"screen", "scrn", [](double b, double s) { return 1 - (1 - b) * (1 - s); }},
    {"colour dodge", "div ", Dodge},
    {"linear dodge", "lddg", [](double b, double s) { return std::min(1.0, b + s); }},
    {"overlay", "over", [](double b, double s) { return Hard(s, b); }},
    {"soft light", "sLit",
     [](double b, double s) {
         // Both halves meet at s = 0.5, where each reduces to b. At s = 1 the upper half leaves
         // the square root of b, so b = 0.25 becomes 0.5.
         return s <= 0.5 ? 2 * b * s + b * b * (1 - 2 * s) : 2 * b * (1 - s) + std::sqrt(b) * (2 * s - 1);
     }},
    {"hard light", "hLit", Hard},
    {"vivid light", "vLit", [](double b, double s) { return s <= 0.5 ? Burn(b, 2 * s) : Dodge(b, 2 * s - 1); }},
    {"linear light", "lLit", [](double b, double s) { return std::clamp(b + 2 * s - 1, 0.0, 1.0); }},
    {"pin light", "pLit", [](double b, double s) { return s <= 0.5 ? std::min(b, 2 * s) : std::max(b, 2 * s - 1); }},
    {"hard mix", "hMix", [](double b, double s) { return b + s >= 1 ? 1.0 : 0.0; }},
    {"difference", "diff", [](double b, double s) { return std::fabs(b - s); }},
    {"exclusion", "smud", [](double b, double s) { return b + s - 2 * b * s; }},
    {"subtract", "fsub", [](double b, double s) { return std::max(0.0, b - s); }},
    {"divide", "fdiv", [](double b, double s) { return s == 0 ? (b == 0 ? 0 : 1) : std::min(1.0, b / s); }},
};

// Pairs of backdrop and source levels that reach every branch of the
// formulas: both ends, the middle on either side, and values between.
const int kLevels[] = {0, 30, 64, 127, 128, 191, 230, 255};
// Must equal the number of entries in kLevels: Pairs walks the whole array, while the picture is
// made kPairs pixels wide.
constexpr int kLevelCount = 8;
constexpr int kPairs = kLevelCount * kLevelCount;

// Keeps the levels beside the stack in doubles, indexed by pixel, so the test can work out its
// expectation without decoding the layers.
struct PairDocument {
    LayerStack stack;
    std::vector<double> backdrop, source;
};

// One pixel a pair, the same pair in red, green and blue.
PairDocument Pairs(const char* key, std::uint8_t nOpacity)
{
    PairDocument doc;
    // The backdrop is the outer loop, so pixel i holds kLevels[i / 8] over kLevels[i % 8]. Pixel
    // 10, for example, is backdrop 30 under source 64.
    for (int b : kLevels) {
        for (int s : kLevels) {
            // Dividing whole levels by 255 gives values that 8-bit samples can hold, so storing
            // them adds no error of its own.
            doc.backdrop.push_back(b / 255.0);
            doc.source.push_back(s / 255.0);
        }
    }
    doc.stack = Stack(kPairs, 1);
    // The order is top, left, bottom, right: one row high and kPairs columns wide. Stack takes
    // width before height.
    const LayerRect row{0, 0, 1, kPairs};
    // Layers are listed from the bottom up, so the backdrop goes in first. The empty last list
    // means no transparency channel, which makes the layer opaque in its bounds.
    doc.stack.layers.push_back(PixelLayer(row, {doc.backdrop, doc.backdrop, doc.backdrop}, {}));
    doc.stack.layers.push_back(PixelLayer(row, {doc.source, doc.source, doc.source}, {}, 8, key));
    doc.stack.layers.back().nOpacity = nOpacity;
    return doc;
}

class SeparableModeTest : public testing::TestWithParam<SeparableCase> {};

TEST_P(SeparableModeTest, MixesEveryPairAsTheFormulaSays)
{
    const SeparableCase& mode = GetParam();
    // Full opacity shows the formula alone; 128 also checks how its result is mixed with the
    // backdrop.
    for (std::uint8_t nOpacity : {std::uint8_t{255}, std::uint8_t{128}}) {
        SCOPED_TRACE(testing::Message() << "opacity " << int{nOpacity});
        const PairDocument doc = Pairs(mode.key, nOpacity);
        const Drawn drawn = Draw(doc.stack);
        // A fatal check, because the loop below indexes the samples.
        ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
        for (int i = 0; i < kPairs; ++i) {
            const double b = doc.backdrop[i];
            // Opacity moves the result from the backdrop towards the formula. Multiplying 128 by
            // 128 gives about 64.25; at opacity 128 the pixel is 128 + 128 / 255 * (64.25 - 128),
            // which rounds to 96.
            const double mixed = b + nOpacity / 255.0 * (mode.formula(b, doc.source[i]) - b);
            const double expected = std::round(mixed * 255.0);
            SCOPED_TRACE(testing::Message() << "b " << b * 255 << " s " << doc.source[i] * 255);
            for (int c = 0; c < 3; ++c) {
                // Samples are interleaved, three to a pixel, and all three channels carry the same
                // pair, so one expectation serves them all. One level of difference is allowed for
                // rounding.
                EXPECT_NEAR(drawn.samples[static_cast<std::size_t>(3 * i + c)], expected, 1.0);
            }
        }
    }
}

TEST_P(SeparableModeTest, OverNothingShowsTheLayerItself)
{
    // Where nothing lies below, a blended layer shows as it is: the white
    // behind the picture is put there only after the layers.
    LayerStack stack = Stack(1, 1);
    stack.layers.push_back(FlatLayer({0, 0, 1, 1}, {0.2, 0.6, 1.0}, 1.0, 8, GetParam().key));
    const Drawn drawn = Draw(stack);
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    // These are 0.2, 0.6 and 1.0 times 255. Blending with white too early would show here: screen,
    // for one, would turn all three samples into 255.
    EXPECT_EQ(drawn.samples, (std::vector<unsigned>{51, 153, 255}));
}

// Test names in googletest may not contain spaces and must be unique, so the readable labels go
// through CaseName.
INSTANTIATE_TEST_SUITE_P(Modes, SeparableModeTest, testing::ValuesIn(kSeparable),
                         [](const testing::TestParamInfo<SeparableCase>& info) { return CaseName(info.param.what); });

// The non-separable modes, written out from the W3C definitions in doubles.
using Rgb = std::array<double, 3>;

// The weights add up to 1, so a gray has its own level as luminosity, and adding d to every
// channel raises the luminosity by d. WithLum relies on this.
double Lum(const Rgb& c)
{
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}
// Pulls channels outside 0 to 1 back towards the luminosity, which stays the same. For {1.2, 0.2,
// 0.2} the luminosity is 0.5, the red becomes 1 and the other two about 0.286, which weighs up to
// 0.5 again.
Rgb Clip(Rgb c)
{
    // The luminosity and both extremes are taken before the loop, because the loop overwrites the
    // channels they come from.
    const double l = Lum(c);
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        if (n < 0) {
            v = l + (v - l) * l / (l - n);
        }
        if (x > 1) {
            v = l + (v - l) * (1 - l) / (x - l);
        }
    }
    return c;
}
// Shifts all channels by the same amount, which keeps the differences between them, and leaves it
// to Clip to bring the result back into range.
Rgb WithLum(const Rgb& c, double l)
{
    const double d = l - Lum(c);
    return Clip({c[0] + d, c[1] + d, c[2] + d});
}
double Sat(const Rgb& c)
{
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}
// Stretches the channels so that the lowest becomes 0 and the highest s, with the middle one in
// proportion; no sorting is needed. {0.2, 0.6, 1.0} with s = 0.4 becomes {0, 0.2, 0.4}.
Rgb WithSat(const Rgb& c, double s)
{
    const double lo = std::min({c[0], c[1], c[2]});
    const double hi = std::max({c[0], c[1], c[2]});
    Rgb out{};
    for (int i = 0; i < 3; ++i) {
        // A gray has hi equal to lo; it becomes black here instead of dividing zero by zero, and
        // WithLum then lifts it to the wanted luminosity.
        out[i] = hi > lo ? (c[i] - lo) * s / (hi - lo) : 0.0;
    }
    return out;
}

// These formulas need the whole colour at once, since each result channel depends on all three
// channels of its inputs.
struct WholeColorCase {
    const char* what;
    const char* key;
    std::function<Rgb(const Rgb& b, const Rgb& s)> formula;
};

// Saturation is set before luminosity, because WithSat moves the lowest channel to 0 and so
// changes the luminosity. Darker and lighter colour choose one pixel whole, not channel by
// channel; at equal luminosity both take the source.
const WholeColorCase kWholeColor[] = {
    {"hue", "hue ", [](const Rgb& b, const Rgb& s) { return WithLum(WithSat(s, Sat(b)), Lum(b)); }},
    {"saturation", "sat ", [](const Rgb& b, const Rgb& s) { return WithLum(WithSat(b, Sat(s)), Lum(b)); }},
    {"colour", "colr", [](const Rgb& b, const Rgb& s) { return WithLum(s, Lum(b)); }},
    {"luminosity", "lum ", [](const Rgb& b, const Rgb& s) { return WithLum(b, Lum(s)); }},
    {"darker colour", "dkCl", [](const Rgb& b, const Rgb& s) { return Lum(b) < Lum(s) ? b : s; }},
    {"lighter colour", "lgCl", [](const Rgb& b, const Rgb& s) { return Lum(b) > Lum(s) ? b : s; }},
};

// The gray and the black have no saturation and so reach the hi == lo branch of WithSat, while the
// strong colours push WithLum out of range and into Clip.
const Rgb kColors[] = {{0.9, 0.1, 0.1}, {0.1, 0.8, 0.3}, {0.2, 0.3, 0.95}, {0.5, 0.5, 0.5},
                       {1.0, 1.0, 0.0}, {0.0, 0.0, 0.0}, {0.95, 0.9, 0.85}};

class WholeColorModeTest : public testing::TestWithParam<WholeColorCase> {};

TEST_P(WholeColorModeTest, MixesEveryPairOfColoursAsTheFormulaSays)
{
    const int n = static_cast<int>(std::size(kColors));
    LayerStack stack = Stack(n * n, 1);
    std::vector<std::vector<double>> backdrop(3), source(3);
    for (const Rgb& b : kColors) {
        for (const Rgb& s : kColors) {
            for (int c = 0; c < 3; ++c) {
                // The colours are rounded to whole 8-bit levels first, so the formula later works
                // on the values the layer really stores: 0.95 becomes 242 / 255.
                backdrop[c].push_back(std::round(b[c] * 255) / 255);
                source[c].push_back(std::round(s[c] * 255) / 255);
            }
        }
    }
    stack.layers.push_back(PixelLayer({0, 0, 1, n * n}, backdrop, {}));
    stack.layers.push_back(PixelLayer({0, 0, 1, n * n}, source, {}, 8, GetParam().key));
    const Drawn drawn = Draw(stack);
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    for (int i = 0; i < n * n; ++i) {
        const Rgb b{backdrop[0][i], backdrop[1][i], backdrop[2][i]};
        const Rgb s{source[0][i], source[1][i], source[2][i]};
        const Rgb expected = GetParam().formula(b, s);
        SCOPED_TRACE(testing::Message() << "pair " << i);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(drawn.samples[static_cast<std::size_t>(3 * i + c)], std::round(expected[c] * 255), 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeColorModeTest, testing::ValuesIn(kWholeColor),
                         [](const testing::TestParamInfo<WholeColorCase>& info) { return CaseName(info.param.what); });

// Dissolve is judged by counting: white over black at partial opacity must leave pure black and
// pure white samples, with no grays between.
TEST(DissolveTest, DrawsEachPixelWholeOrNotAtAllInTheShareOfItsOpacity)
{
    LayerStack stack = Stack(64, 64);
    stack.layers.push_back(FlatLayer({0, 0, 64, 64}, {0, 0, 0}));
    stack.layers.push_back(FlatLayer({0, 0, 64, 64}, {1, 1, 1}, 1.0, 8, "diss"));
    stack.layers.back().nOpacity = 64; // a quarter
    const Drawn drawn = Draw(stack);
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    int nWhite = 0;
    for (unsigned v : drawn.samples) {
        ASSERT_TRUE(v == 0 || v == 255) << v;
        nWhite += v == 255;
    }
    const double share = nWhite / static_cast<double>(drawn.samples.size());
    // 64 / 255 is about 0.251. The tolerance of 0.03 corresponds to some 123 of the 4096 pixels,
    // as the scatter need not hit the share exactly.
    EXPECT_NEAR(share, 0.25, 0.03);
    EXPECT_EQ(Draw(stack).samples, drawn.samples) << "the pattern changes from one drawing to the next";
}

TEST(UnknownModeTest, DrawsAsNormal)
{
    LayerStack stack = Stack(1, 1);
    stack.layers.push_back(FlatLayer({0, 0, 1, 1}, {1, 0, 0}));
    stack.layers.push_back(FlatLayer({0, 0, 1, 1}, {0, 0, 1}, 1.0, 8, "zzzz"));
    // Opaque blue over red is pure blue in normal mode. Multiply would give black here, and
    // lighten or screen magenta.
    EXPECT_EQ(Draw(stack).samples, (std::vector<unsigned>{0, 0, 255}));
}

} // namespace
