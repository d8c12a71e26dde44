// Pixel masks and vector masks: where they hide a layer and where not.
#include "StackBuilder.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A white layer over a black one, four pixels wide: each red sample read
// back is how much of the white layer shows there.
LayerStack WhiteOverBlack(LayerRecord white)
{
    // Rectangles are written top, left, bottom, right, so {0, 0, 1, 4} is one row of four columns.
    // The black layer goes in first because later layers are drawn over earlier ones.
    LayerStack stack = Stack(4, 1);
    stack.layers.push_back(FlatLayer({0, 0, 1, 4}, {0, 0, 0}));
    stack.layers.push_back(std::move(white));
    return stack;
}

LayerRecord White()
{
    return FlatLayer({0, 0, 1, 4}, {1, 1, 1});
}

// A pixel mask of the given values over bounds.
LayerRecord Masked(LayerRecord layer, const LayerRect& bounds, const std::vector<double>& values, std::uint8_t nDefault)
{
    layer.userMask.bPresent = true;
    layer.userMask.bounds = bounds;
    layer.userMask.nDefaultColor = nDefault;
    // The mask's samples travel as one more channel of the layer, always 8 bits here. values needs
    // one entry per pixel of bounds, row by row.
    layer.channels.push_back(LayerChannel{LayerChannelId::kUserMask, Samples(values, 8)});
    return layer;
}

PathPoint At(double x, double y)
{
    // The vertical share comes first in a PathPoint, so x and y swap places here. Each is a
    // fixed-point number with 24 fraction bits, where 1.0 is the whole width or height: 0.25
    // becomes 4194304.
    return PathPoint{static_cast<std::int32_t>(y * 16777216.0), static_cast<std::int32_t>(x * 16777216.0)};
}

// A rectangle as a subpath of straight knots, in shares of the document.
VectorSubpath Box(double x0, double y0, double x1, double y1, std::int16_t nOperation = PathOperation::kCombine)
{
    VectorSubpath subpath;
    subpath.nOperation = nOperation;
    // Both control points of a knot sit on the knot itself, which makes the edges between knots
    // straight. In the four-pixel document a share of 0.25 is one pixel, so Box(0.25, 0, 0.75, 1)
    // covers pixels 1 and 2.
    for (const PathPoint& p : {At(x0, y0), At(x1, y0), At(x1, y1), At(x0, y1)}) {
        subpath.knots.push_back(PathKnot{p, p, p});
    }
    return subpath;
}

LayerRecord WithPath(LayerRecord layer, std::vector<VectorSubpath> subpaths)
{
    layer.vectorMask.bPresent = true;
    layer.vectorMask.subpaths = std::move(subpaths);
    return layer;
}

struct MaskCase {
    const char* what;
    // A function rather than a finished layer, so that each case builds its layer when its own
    // test runs.
    std::function<LayerRecord()> layer;
    std::vector<unsigned> shown; // red samples of the four pixels
};

// The descriptions also become test names through CaseName, which turns everything but letters and
// digits into underscores. They must still differ after that, as googletest wants unique names
// within a suite.
const MaskCase kMasks[] = {
    {"a pixel mask scales the layer's alpha",
     [] {
         // 0.5 is stored as 0.5 * 255 + 0.5, cut to 128, and white at that alpha over black reads
         // back as 128.
         return Masked(White(), {0, 0, 1, 4}, {0, 0.5, 1, 0}, 255);
     },
     {0, 128, 255, 0}},
    {"outside its bounds a mask has its default colour",
     [] {
         // The mask holds pixel 1 alone; the other three take the default of 255 and stay visible.
         return Masked(White(), {0, 1, 1, 2}, {0}, 255);
     },
     {255, 0, 255, 255}},
    {"a black default colour hides the layer outside the mask",
     [] {
         return Masked(White(), {0, 1, 1, 3}, {1, 0.5}, 0);
     },
     {0, 255, 128, 0}},
    {"a disabled mask hides nothing",
     [] {
         // Mask and default are both black, so the layer would vanish entirely if the flag were
         // ignored.
         LayerRecord layer = Masked(White(), {0, 0, 1, 4}, {0, 0, 0, 0}, 0);
         layer.userMask.bDisabled = true;
         return layer;
     },
     {255, 255, 255, 255}},
    {"a mask placed relative to the layer moves with it",
     [] {
         // The layer starts at column 2, so the mask's column 1 lands on column 3 and hides it.
         // Read as a document position, the mask would fall beside the layer, and pixels 2 and 3
         // would both show.
         LayerRecord layer = FlatLayer({0, 2, 1, 4}, {1, 1, 1});
         layer = Masked(layer, {0, 1, 1, 2}, {0}, 255);
         layer.userMask.bRelativeToLayer = true;
         return layer;
     },
     {0, 0, 255, 0}},
    {"an inverted mask shows where it is black",
     [] {
         LayerRecord layer = Masked(White(), {0, 0, 1, 4}, {0, 1, 0, 1}, 255);
         layer.userMask.bInverted = true;
         return layer;
     },
     {255, 0, 255, 0}},
    {"the real mask stands for the pixel mask beside a vector mask",
     [] {
         // The path alone would leave only pixel 0, which the real mask hides. The expected 0,
         // 255, 255, 0 therefore comes out only if the real mask replaces the path as well as the
         // pixel mask; applying both would show nothing.
         LayerRecord layer = WithPath(Masked(White(), {0, 0, 1, 4}, {1, 1, 1, 1}, 255), {Box(0, 0, 0.25, 1)});
         layer.realUserMask.bPresent = true;
         layer.realUserMask.bounds = {0, 0, 1, 4};
         layer.channels.push_back(LayerChannel{LayerChannelId::kRealUserMask, Samples({0, 1, 1, 0}, 8)});
         return layer;
     },
     {0, 255, 255, 0}},
    {"a vector mask shows the layer inside its path",
     [] { return WithPath(White(), {Box(0.25, 0, 0.75, 1)}); },
     {0, 255, 255, 0}},
    {"a path edge through a pixel covers it in part",
     [] { return WithPath(White(), {Box(0.125, 0, 1, 1)}); },
     {128, 255, 255, 255}},
    {"an inverted vector mask shows the layer outside its path",
     [] {
         LayerRecord layer = WithPath(White(), {Box(0.25, 0, 0.75, 1)});
         layer.vectorMask.bInverted = true;
         return layer;
     },
     {255, 0, 0, 255}},
    {"a disabled vector mask hides nothing",
     [] {
         LayerRecord layer = WithPath(White(), {Box(0.25, 0, 0.5, 1)});
         layer.vectorMask.bDisabled = true;
         return layer;
     },
     {255, 255, 255, 255}},
    {"a subtracted path cuts a hole",
     [] {
         return WithPath(White(), {Box(0, 0, 1, 1), Box(0.25, 0, 0.5, 1, PathOperation::kSubtract)});
     },
     {255, 0, 255, 255}},
    {"a first path that subtracts cuts from the whole picture",
     [] { return WithPath(White(), {Box(0.5, 0, 1, 1, PathOperation::kSubtract)}); },
     {255, 255, 0, 0}},
    {"intersected paths keep what both hold",
     [] {
         // The first box holds pixels 0 to 2 and the second 2 and 3, so pixel 2 is all they share.
         // The exclude case below uses the same boxes and loses just that pixel.
         return WithPath(White(), {Box(0, 0, 0.75, 1), Box(0.5, 0, 1, 1, PathOperation::kIntersect)});
     },
     {0, 0, 255, 0}},
    {"excluded paths keep what one of them holds",
     [] {
         return WithPath(White(), {Box(0, 0, 0.75, 1), Box(0.5, 0, 1, 1, PathOperation::kExclude)});
     },
     {255, 255, 0, 255}},
    {"subpaths of one component fill by the even-odd rule",
     [] {
         // kNone makes this box part of the component before it instead of a new one to combine.
         // Pixel 1 then lies inside two outlines, an even number, and counts as outside.
         VectorSubpath inner = Box(0.25, 0, 0.5, 1, PathOperation::kNone);
         return WithPath(White(), {Box(0, 0, 1, 1), inner});
     },
     {255, 0, 255, 255}},
    {"the initial fill record starts with every pixel inside",
     [] {
         // There are no subpaths here, so the flag alone decides what shows.
         LayerRecord layer = WithPath(White(), {});
         layer.vectorMask.bInitialFillAll = true;
         return layer;
     },
     {255, 255, 255, 255}},
    {"a pixel mask rendered from the vector mask is not drawn twice",
     [] {
         LayerRecord layer = WithPath(Masked(White(), {0, 0, 1, 4}, {0, 1, 0.5, 0}, 0), {Box(0, 0, 1, 1)});
         layer.userMask.bFromRendering = true;
         // Replaces the full box set above. The new path ends at 1.5 pixels, so applying it too
         // would take pixel 1 from 255 to about 128 and pixel 2 from 128 to 0.
         layer.vectorMask.subpaths = {Box(0, 0, 0.375, 1)}; // would halve pixel 1
         return layer;
     },
     {0, 255, 128, 0}},
};

class MaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, ShowsTheLayerWhereTheMaskSays)
{
    const Drawn drawn = Draw(WhiteOverBlack(GetParam().layer()));
    // Must stop the test on failure, since the loop below indexes samples that an unfinished
    // drawing may not have delivered.
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    for (std::size_t i = 0; i < 4; ++i) {
        // Samples are interleaved red, green, blue, so 3 * i is the red of pixel i. The tolerance
        // of one step leaves room for rounding.
        EXPECT_NEAR(drawn.samples[3 * i], GetParam().shown[i], 1.0) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskTest, testing::ValuesIn(kMasks),
                         [](const testing::TestParamInfo<MaskCase>& info) { return CaseName(info.param.what); });

TEST(VectorMaskTest, CurvedEdgesAreSmoothedAndTheAreaIsRight)
{
    // A circle of radius 16 made of four bezier arcs in a 64 x 64 document.
    constexpr double k = 0.5522847498; // the control distance of a quarter circle
    // Takes pixel positions and divides by the document's 64. A knot is stored as the control
    // point before it, the knot, then the control point after it.
    auto knot = [](double x, double y, double bx, double by, double ax, double ay) {
        return PathKnot{At(bx / 64, by / 64), At(x / 64, y / 64), At(ax / 64, ay / 64)};
    };
    const double r = 16, c = 32, d = r * k;
    VectorSubpath circle;
    // The knots run right, bottom, left, top, with y growing downwards. Each control point lies d,
    // about 8.84 pixels, from its knot along the tangent, and the one after a knot points towards
    // the next knot. Swapping before and after would twist the arcs into loops.
    circle.knots = {knot(c + r, c, c + r, c - d, c + r, c + d), knot(c, c + r, c + d, c + r, c - d, c + r),
                    knot(c - r, c, c - r, c + d, c - r, c - d), knot(c, c - r, c - d, c - r, c + d, c - r)};
    LayerStack stack = Stack(64, 64);
    stack.layers.push_back(FlatLayer({0, 0, 64, 64}, {0, 0, 0}));
    stack.layers.push_back(WithPath(FlatLayer({0, 0, 64, 64}, {1, 1, 1}), {circle}));
    const Drawn drawn = Draw(stack);
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    double area = 0;
    int nPartial = 0;
    for (std::size_t i = 0; i < drawn.samples.size(); i += 3) {
        // Each pixel adds its covered share, so the sum is the circle's area in pixels: about
        // 804.2 for radius 16.
        area += drawn.samples[i] / 255.0;
        // Counts pixels that are neither fully black nor fully white; a hard edge would give none.
        nPartial += drawn.samples[i] > 0 && drawn.samples[i] < 255;
    }
    EXPECT_NEAR(area, 3.14159265 * r * r, 3.0);
    EXPECT_GT(nPartial, 60) << "the edge is not anti-aliased";
}

} // namespace
