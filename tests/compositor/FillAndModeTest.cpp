// Fill layers (solid colour, gradient, pattern) and the document modes:
// grayscale, CMYK blended on its stored values, 16-bit samples.
#include "StackBuilder.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Leaves the bounds and channels empty, so the drawing has nothing but the fill settings to go by.
LayerRecord Fill(int nKind)
{
    LayerRecord layer;
    layer.nFillKind = nKind;
    return layer;
}

// Components run from 0 to 255 here, unlike the 0 to 1 values given to FlatLayer. The fourth
// component is not needed for RGB and stays 0.
FillColor Rgb(double r, double g, double b)
{
    return FillColor{FillColorSpace::kRgb, {r, g, b, 0}};
}

// The layer's bounds are never set, yet all four pixels must take the colour: a solid fill is not
// limited by its empty rectangle.
TEST(SolidFillTest, CoversTheWholeDocumentInItsColour)
{
    LayerStack stack = Stack(2, 2);
    LayerRecord layer = Fill(FillKind::kSolid);
    layer.solidColor = Rgb(255, 128, 0);
    stack.layers.push_back(layer);
    const Drawn drawn = Draw(stack);
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    for (std::size_t i = 0; i < drawn.samples.size(); i += 3) {
        EXPECT_EQ(drawn.samples[i], 255u);
        EXPECT_EQ(drawn.samples[i + 1], 128u);
        EXPECT_EQ(drawn.samples[i + 2], 0u);
    }
}

TEST(SolidFillTest, ColoursOfOtherSpacesBecomeTheDocumentsChannels)
{
    struct Case {
        const char* what;
        std::int16_t nMode;
        FillColor color;
        std::vector<unsigned> expected;
    };
    // HSB is given in degrees and percent, inks in percent. Gray ink of 25 leaves 0.75 x 255 =
    // 191, and red in gray is 0.3 x 255, rounded to 77. CMYK samples are stored inverted, so inks
    // of 100, 0, 50 and 20 become 0, 255, 128 and 204.
    const Case cases[] = {
        {"hsb red in rgb", DocumentMode::kRgb, {FillColorSpace::kHsb, {0, 100, 100, 0}}, {255, 0, 0}},
        {"hsb half green in rgb", DocumentMode::kRgb, {FillColorSpace::kHsb, {120, 100, 50, 0}}, {0, 128, 0}},
        {"lab white in rgb", DocumentMode::kRgb, {FillColorSpace::kLab, {100, 0, 0, 0}}, {255, 255, 255}},
        {"gray ink in gray", DocumentMode::kGrayscale, {FillColorSpace::kGrayscale, {25, 0, 0, 0}}, {191}},
        {"rgb in gray by luminosity", DocumentMode::kGrayscale, Rgb(255, 0, 0), {77}},
        {"cmyk inks stored inverted",
         DocumentMode::kCmyk,
         {FillColorSpace::kCmyk, {100, 0, 50, 20}},
         {0, 255, 128, 204}},
        {"rgb in cmyk", DocumentMode::kCmyk, Rgb(255, 0, 0), {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayerStack stack = Stack(1, 1, c.nMode);
        LayerRecord layer = Fill(FillKind::kSolid);
        layer.solidColor = c.color;
        stack.layers.push_back(layer);
        const Drawn drawn = Draw(stack);
        ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
        // Also checks the number of channels: one for gray, three for RGB, four for CMYK. The loop
        // below depends on it.
        ASSERT_EQ(drawn.samples.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(drawn.samples[i], c.expected[i], 1.0) << "channel " << i;
        }
    }
}

// The pixels are blue and the fill is red, so the result tells which of the two was used.
TEST(SolidFillTest, DrawsTheLayersPixelsWhenItHasThem)
{
    LayerStack stack = Stack(1, 1);
    LayerRecord layer = FlatLayer({0, 0, 1, 1}, {0, 0, 1});
    layer.nFillKind = FillKind::kSolid;
    layer.solidColor = Rgb(255, 0, 0);
    stack.layers.push_back(layer);
    EXPECT_EQ(Draw(stack).samples, (std::vector<unsigned>{0, 0, 255}));
}

// A black-to-white gradient across an 11-pixel row; the red samples.
std::vector<unsigned> GradientRow(const std::function<void(GradientFill&)>& change)
{
    LayerStack stack = Stack(11, 1);
    LayerRecord layer = Fill(FillKind::kGradient);
    layer.bounds = {0, 0, 1, 11};
    GradientFill& gradient = layer.gradient;
    gradient.fAngle = 0;
    // Each stop is a position, a midpoint in percent and a colour; the last stop sits at 4096.
    gradient.colorStops = {{0, 50, Rgb(0, 0, 0)}, {4096, 50, Rgb(255, 255, 255)}};
    // The change has to come before the push_back, which copies the record; later edits through
    // the reference would not reach the stack.
    change(gradient);
    stack.layers.push_back(layer);
    const Drawn drawn = Draw(stack);
    std::vector<unsigned> red;
    // The default gradient is gray, so red alone describes it.
    for (std::size_t i = 0; i < drawn.samples.size(); i += 3) {
        red.push_back(drawn.samples[i]);
    }
    return red;
}

TEST(GradientFillTest, RunsFromTheFirstStopToTheLast)
{
    const std::vector<unsigned> row = GradientRow([](GradientFill&) {});
    ASSERT_EQ(row.size(), 11u);
    // The ends need not be pure black and white: the centre of the first of 11 pixels lies 0.5 /
    // 11 along the row, about level 12, and the last mirrors it. The centre of pixel 5 is exactly
    // halfway.
    EXPECT_LT(row.front(), 20u);
    EXPECT_GT(row.back(), 235u);
    EXPECT_NEAR(row[5], 128, 3);
    EXPECT_TRUE(std::is_sorted(row.begin(), row.end()));
}

TEST(GradientFillTest, ShapesAndSettingsMoveTheColours)
{
    // The unchanged row, against which the midpoint case measures its middle pixel.
    const std::vector<unsigned> plain = GradientRow([](GradientFill&) {});
    struct Case {
        const char* what;
        std::function<void(GradientFill&)> change;
        std::function<void(const std::vector<unsigned>&)> check;
    };
    const Case cases[] = {
        {"reversed", [](GradientFill& g) { g.bReverse = true; },
         [&](const std::vector<unsigned>& row) {
             EXPECT_GT(row.front(), 235u);
             EXPECT_LT(row.back(), 20u);
         }},
        {"turned to 180 degrees", [](GradientFill& g) { g.fAngle = 180; },
         [&](const std::vector<unsigned>& row) { EXPECT_GT(row.front(), 235u); }},
        {"a midpoint moved towards the start lightens the middle",
         [](GradientFill& g) { g.colorStops[0].nMidpoint = 25; },
         [&](const std::vector<unsigned>& row) { EXPECT_GT(row[5], plain[5] + 20); }},
        {"reflected: dark in the middle, light at both ends",
         [](GradientFill& g) { g.nType = GradientType::kReflected; },
         [&](const std::vector<unsigned>& row) {
             // A reflected gradient starts in the middle and runs outwards both ways, so the black
             // first stop lands on pixel 5.
             EXPECT_LT(row[5], 30u);
             EXPECT_GT(row.front(), 200u);
             EXPECT_GT(row.back(), 200u);
         }},
        {"radial: dark at the centre", [](GradientFill& g) { g.nType = GradientType::kRadial; },
         [&](const std::vector<unsigned>& row) { EXPECT_LT(row[5], row[0]); }},
        {"opacity stops fade it out over white",
         [](GradientFill& g) {
             // Opacity falls from 100 to 0 while the colour rises to white. Halfway, mid gray at
             // half opacity over white gives about 191, well above the 128 of an opaque gradient.
             g.opacityStops = {{0, 50, 100}, {4096, 50, 0}};
         },
         [&](const std::vector<unsigned>& row) {
             EXPECT_LT(row.front(), 30u);
             EXPECT_GE(row.back(), 254u);
             EXPECT_GT(row[5], 150u);
         }},
        {"no colour stops draws nothing", [](GradientFill& g) { g.colorStops.clear(); },
         [&](const std::vector<unsigned>& row) { EXPECT_EQ(row, std::vector<unsigned>(11, 255)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(GradientRow(c.change));
    }
}

// The pattern is two pixels wide, so a phase of 1 makes the row start with its second column, 200,
// and then repeat across the five pixels.
TEST(PatternFillTest, TilesThePatternFromItsPhase)
{
    LayerStack stack = Stack(5, 1, DocumentMode::kGrayscale);
    LayerRecord layer = Fill(FillKind::kPattern);
    layer.pattern.bHasPixels = true;
    layer.pattern.nWidth = 2;
    layer.pattern.nHeight = 1;
    // One plane, as the document has one channel, with width x height samples in it.
    layer.pattern.colorPlanes = {{0, 200}};
    layer.pattern.phaseX = 1;
    stack.layers.push_back(layer);
    EXPECT_EQ(Draw(stack).samples, (std::vector<unsigned>{200, 0, 200, 0, 200}));
    stack.layers.back().pattern.colorPlanes = {{0}}; // too short for 2 x 1
    // A plane that does not match the stated size leaves the layer out, and the white behind
    // remains.
    EXPECT_EQ(Draw(stack).samples, (std::vector<unsigned>(5, 255))) << "a pattern of the wrong size is drawn";
}

TEST(DocumentModeTest, GrayscaleBlendsItsOneChannel)
{
    LayerStack stack = Stack(1, 1, DocumentMode::kGrayscale);
    stack.layers.push_back(FlatLayer({0, 0, 1, 1}, {0.5}));
    stack.layers.push_back(FlatLayer({0, 0, 1, 1}, {0.5}, 1.0, 8, "mul "));
    // 0.5 is stored as 128, and 128 x 128 / 255 is 64.25, which rounds to 64.
    EXPECT_EQ(Draw(stack).samples, (std::vector<unsigned>{64}));
}

TEST(DocumentModeTest, CmykMultiplyAddsInk)
{
    // Stored values: 255 is no ink. Half cyan multiplied by half cyan is
    // three quarters cyan; the other inks stay away.
    LayerStack stack = Stack(1, 1, DocumentMode::kCmyk);
    stack.layers.push_back(FlatLayer({0, 0, 1, 1}, {0.5, 1, 1, 1}));
    stack.layers.push_back(FlatLayer({0, 0, 1, 1}, {0.5, 1, 1, 1}, 1.0, 8, "mul "));
    EXPECT_EQ(Draw(stack).samples, (std::vector<unsigned>{64, 255, 255, 255}));
    // Screen on the same stored values gives 255 - 127 x 127 / 255, about 192, so it takes ink
    // away. Channels at 255 are unchanged by either mode.
    stack.layers.back().blendMode = Key("scrn");
    EXPECT_EQ(Draw(stack).samples, (std::vector<unsigned>{192, 255, 255, 255}));
}

TEST(DocumentModeTest, CmykOverNothingIsNoInk)
{
    LayerStack stack = Stack(1, 1, DocumentMode::kCmyk);
    stack.layers.push_back(FlatLayer({0, 0, 1, 1}, {0, 0, 0, 0}, 0.5));
    // Full ink at an alpha of 128 lies over paper without ink, stored as 255, so 255 x 127 / 255 =
    // 127 is left in each channel.
    EXPECT_EQ(Draw(stack).samples, (std::vector<unsigned>{127, 127, 127, 127}));
}

// Multiplying by white must return the samples unchanged, and the comparison is exact. A detour
// through 8 bits would turn 1000 into 4 x 257 = 1028.
TEST(DocumentModeTest, SixteenBitSamplesKeepTheirPrecision)
{
    LayerStack stack = Stack(1, 1, DocumentMode::kRgb, 16);
    stack.layers.push_back(FlatLayer({0, 0, 1, 1}, {1000 / 65535.0, 0.5, 1}, 1.0, 16));
    stack.layers.push_back(FlatLayer({0, 0, 1, 1}, {1, 1, 1}, 1.0, 16, "mul "));
    const Drawn drawn = Draw(stack);
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    EXPECT_EQ(drawn.samples, (std::vector<unsigned>{1000, 32768, 65535}));
}

// White over black shows the mask itself: 0.25 x 65535 is about 16384. The 1000 in the second
// pixel could not survive being read at 8 bits.
TEST(DocumentModeTest, SixteenBitMasksAreReadAtSixteenBits)
{
    LayerStack stack = Stack(2, 1, DocumentMode::kGrayscale, 16);
    stack.layers.push_back(FlatLayer({0, 0, 1, 2}, {0}, 1.0, 16));
    LayerRecord white = FlatLayer({0, 0, 1, 2}, {1}, 1.0, 16);
    white.userMask.bPresent = true;
    white.userMask.bounds = {0, 0, 1, 2};
    white.channels.push_back(LayerChannel{LayerChannelId::kUserMask, Samples({0.25, 1000 / 65535.0}, 16)});
    stack.layers.push_back(white);
    const Drawn drawn = Draw(stack);
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    EXPECT_NEAR(drawn.samples[0], 16384, 1.0);
    EXPECT_NEAR(drawn.samples[1], 1000, 1.0);
}

// The stacks have no layers, so the refusal can rest on nothing but the mode and depth. The sink
// must not be called even for blank paper.
TEST(DocumentModeTest, ModesAndDepthsItCannotDrawAreRefused)
{
    struct Case {
        const char* what;
        std::int16_t nMode, nDepth;
    };
    for (const Case& c : {Case{"lab", 9, 8}, Case{"indexed", 2, 8}, Case{"32 bits", 3, 32}, Case{"1 bit", 1, 1}}) {
        SCOPED_TRACE(c.what);
        const Drawn drawn = Draw(Stack(1, 1, c.nMode, c.nDepth));
        EXPECT_EQ(drawn.outcome, CompositeOutcome::kUnsupported);
        EXPECT_EQ(drawn.nSinkCalls, 0);
    }
}

} // namespace
