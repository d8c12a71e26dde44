// Visibility, opacity and fill opacity, pixel masks, clipping and groups,
// each on a few pixels whose right values are worked out by hand.
#include "StackBuilder.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The single pixel most cases use, given as top, left, bottom, right.
const LayerRect kOne{0, 0, 1, 1};
const std::vector<double> kRed{1, 0, 0};
const std::vector<double> kBlue{0, 0, 1};
const std::vector<double> kGray{0.5, 0.5, 0.5};

// The expected samples are interleaved by pixel and run from left to right, so a two-pixel RGB
// case lists six values.
struct StackCase {
    const char* what;
    std::function<LayerStack()> build;
    std::vector<unsigned> expected;
};

// Puts the given record directly above an opaque red pixel. Passing a Divider opens a group over
// the red, which the caller then fills and closes.
LayerStack RedUnder(LayerRecord top)
{
    LayerStack stack = Stack(1, 1);
    stack.layers.push_back(FlatLayer(kOne, kRed));
    stack.layers.push_back(std::move(top));
    return stack;
}

// Both values are bytes with 255 as full strength, and they multiply: 128 and 128 give about
// 0.252, so blue over red becomes {191, 0, 64}. This and the next two helpers take and return a
// record by value, so they can be wrapped around one another.
LayerRecord WithOpacity(LayerRecord layer, std::uint8_t nOpacity, std::uint8_t nFill)
{
    layer.nOpacity = nOpacity;
    layer.nFillOpacity = nFill;
    return layer;
}

LayerRecord Hidden(LayerRecord layer)
{
    layer.bVisible = false;
    return layer;
}

// Ties the layer to the base below it: the nearest record under it that is not itself clipped,
// which may be a whole group.
LayerRecord Clipped(LayerRecord layer)
{
    layer.bClipped = true;
    return layer;
}

const StackCase kStacks[] = {
    {"nothing at all is white", [] { return Stack(1, 1); }, {255, 255, 255}},
    {"an opaque layer covers what lies below", [] { return RedUnder(FlatLayer(kOne, kBlue)); }, {0, 0, 255}},
    {"a hidden layer is not drawn", [] { return RedUnder(Hidden(FlatLayer(kOne, kBlue))); }, {255, 0, 0}},
    {"channels marked irrelevant already hold the vector mask",
     [] {
         LayerRecord layer = FlatLayer(kOne, kBlue);
         layer.bIrrelevant = true;
         // Channels, fill and vector mask disagree on purpose. Blue means the channels were used
         // as they are, green that the fill was drawn, and red that the empty mask hid the layer.
         layer.nFillKind = FillKind::kSolid;
         layer.solidColor = FillColor{FillColorSpace::kRgb, {0, 255, 0, 0}};
         layer.vectorMask.bPresent = true; // no subpath: would hide everything
         return RedUnder(layer);
     },
     {0, 0, 255}},
    {"a fill layer without channels is drawn from its fill",
     [] {
         // The same green fill, but with no channels to prefer, so now the fill has to show.
         LayerRecord layer;
         layer.bounds = kOne;
         layer.nFillKind = FillKind::kSolid;
         layer.solidColor = FillColor{FillColorSpace::kRgb, {0, 255, 0, 0}};
         return RedUnder(layer);
     },
     {0, 255, 0}},
    {"irrelevant channels without a fill are still drawn",
     [] {
         LayerRecord layer = FlatLayer(kOne, kBlue);
         layer.bIrrelevant = true;
         return RedUnder(layer);
     },
     {0, 0, 255}},
    {"opacity and fill opacity multiply",
     [] { return RedUnder(WithOpacity(FlatLayer(kOne, kBlue), 128, 128)); },
     {191, 0, 64}},
    {"a half transparent layer alone is mixed with the white behind",
     [] {
         LayerStack stack = Stack(1, 1);
         // The alpha is stored as 128, so 127 / 255 of the white stays in red and green, while
         // blue is full in both layer and paper.
         stack.layers.push_back(FlatLayer(kOne, kBlue, 0.5));
         return stack;
     },
     {127, 127, 255}},
    {"a layer without transparency channel is opaque in its bounds",
     [] {
         return RedUnder(PixelLayer(kOne, {{0}, {0}, {1}}, {}));
     },
     {0, 0, 255}},
    {"a layer outside the document changes nothing",
     [] {
         return RedUnder(FlatLayer({5, 5, 6, 6}, kBlue));
     },
     {255, 0, 0}},
    {"a clipped layer shows only through the alpha of its base",
     [] {
         LayerStack stack = Stack(2, 1);
         // The base is opaque in the first pixel and clear in the second. The blue above covers
         // both, but the second must stay white.
         stack.layers.push_back(PixelLayer({0, 0, 1, 2}, {{1, 1}, {0, 0}, {0, 0}}, {1, 0}));
         stack.layers.push_back(Clipped(FlatLayer({0, 0, 1, 2}, kBlue)));
         return stack;
     },
     {0, 0, 255, 255, 255, 255}},
    {"a clipped layer keeps the base's partial alpha",
     [] {
         LayerStack stack = Stack(1, 1);
         stack.layers.push_back(FlatLayer(kOne, kRed, 0.5));
         // The opaque blue replaces the base's colour but not its alpha: no red is left over, and
         // the pixel is still only half covered.
         stack.layers.push_back(Clipped(FlatLayer(kOne, kBlue)));
         return stack;
     },
     {127, 127, 255}},
    {"a hidden base hides the layers clipped to it",
     [] {
         // With its base hidden, the clipped blue must not attach itself to the red layer further
         // down.
         LayerStack stack = RedUnder(Hidden(FlatLayer(kOne, kGray)));
         stack.layers.push_back(Clipped(FlatLayer(kOne, kBlue)));
         return stack;
     },
     {255, 0, 0}},
    {"the base's opacity fades its clipped layers too",
     [] {
         // Blue covers the gray inside the clipping group first; the base's opacity of 128 then
         // fades the result over red.
         LayerStack stack = RedUnder(WithOpacity(FlatLayer(kOne, kGray), 128, 255));
         stack.layers.push_back(Clipped(FlatLayer(kOne, kBlue)));
         return stack;
     },
     {127, 0, 128}},
    {"the base's blend mode applies to its clipped layers",
     [] {
         // The gray is drawn onto the white base first, and the outcome is multiplied onto the red
         // as one. Drawn normally it would hide the red and give {128, 128, 128}.
         LayerStack stack = RedUnder(FlatLayer(kOne, {1, 1, 1}, 1.0, 8, "mul "));
         stack.layers.push_back(Clipped(FlatLayer(kOne, {0.5, 0.5, 0.5})));
         return stack;
     },
     {128, 0, 0}},
    {"a clipped layer at the bottom draws unclipped",
     [] {
         LayerStack stack = Stack(1, 1);
         stack.layers.push_back(Clipped(FlatLayer(kOne, kBlue)));
         return stack;
     },
     {0, 0, 255}},
    {"a pass-through group lets its multiply layer see the layers below",
     [] {
         // A pass-through group works directly on the picture below, so the gray is multiplied
         // with the red.
         LayerStack stack = RedUnder(Divider());
         stack.layers.push_back(FlatLayer(kOne, kGray, 1.0, 8, "mul "));
         stack.layers.push_back(GroupRecord("pass"));
         return stack;
     },
     {128, 0, 0}},
    {"a normal group blends its multiply layer on its own first",
     [] {
         // The same records closed with a normal group: it starts out empty, the multiply layer
         // finds nothing under it and shows as plain gray, and that gray then covers the red.
         LayerStack stack = RedUnder(Divider());
         stack.layers.push_back(FlatLayer(kOne, kGray, 1.0, 8, "mul "));
         stack.layers.push_back(GroupRecord("norm"));
         return stack;
     },
     {128, 128, 128}},
    {"a group's own mode blends the group's picture",
     [] {
         // The reverse arrangement: the member is normal and the group's own key multiplies.
         LayerStack stack = RedUnder(Divider());
         stack.layers.push_back(FlatLayer(kOne, kGray));
         stack.layers.push_back(GroupRecord("mul "));
         return stack;
     },
     {128, 0, 0}},
    {"a pass-through group's opacity fades its members",
     [] {
         LayerStack stack = RedUnder(Divider());
         stack.layers.push_back(FlatLayer(kOne, kBlue));
         // The member alone would give pure blue; the group mixes that with the red it started
         // from at 128 / 255.
         stack.layers.push_back(GroupRecord("pass", 128));
         return stack;
     },
     {127, 0, 128}},
    {"a hidden group hides its members",
     [] {
         LayerStack stack = RedUnder(Divider());
         stack.layers.push_back(FlatLayer(kOne, kBlue));
         // The hidden flag sits on the closing record, above the members, which are themselves
         // marked visible.
         stack.layers.push_back(Hidden(GroupRecord("pass")));
         return stack;
     },
     {255, 0, 0}},
    {"a hidden member of a group is not drawn",
     [] {
         LayerStack stack = RedUnder(Divider());
         stack.layers.push_back(Hidden(FlatLayer(kOne, kBlue)));
         stack.layers.push_back(GroupRecord("norm"));
         return stack;
     },
     {255, 0, 0}},
    {"a group left open still draws its members",
     [] {
         // No group record follows, so the group is still open when the records run out.
         LayerStack stack = RedUnder(Divider());
         stack.layers.push_back(FlatLayer(kOne, kBlue));
         return stack;
     },
     {0, 0, 255}},
    {"a group record that closes nothing is left out",
     [] {
         // No divider comes before this group record. The lighten layer above must still see the
         // red: red and blue together give magenta.
         LayerStack stack = RedUnder(GroupRecord("norm"));
         stack.layers.push_back(FlatLayer(kOne, kBlue, 1.0, 8, "lite"));
         return stack;
     },
     {255, 0, 255}},
    {"a layer clipped to a group shows through the group's alpha",
     [] {
         LayerStack stack = Stack(2, 1);
         stack.layers.push_back(Divider());
         // The group covers the first pixel only, so its alpha cuts off the second pixel of the
         // wider layer clipped to it.
         stack.layers.push_back(FlatLayer(kOne, kRed));
         stack.layers.push_back(GroupRecord("pass"));
         stack.layers.push_back(Clipped(FlatLayer({0, 0, 1, 2}, kBlue)));
         return stack;
     },
     {0, 0, 255, 255, 255, 255}},
    {"groups nest",
     [] {
         LayerStack stack = RedUnder(Divider());
         stack.layers.push_back(Divider());
         stack.layers.push_back(FlatLayer(kOne, kGray, 1.0, 8, "mul "));
         stack.layers.push_back(GroupRecord("pass"));
         // The inner group turns the red into 128 by multiplying, and the outer one at opacity 128
         // goes about half the way there: 255 - 127 x 128 / 255 rounds to 191.
         stack.layers.push_back(GroupRecord("pass", 128));
         return stack;
     },
     {191, 0, 0}},
};

class LayerStructureTest : public testing::TestWithParam<StackCase> {};

TEST_P(LayerStructureTest, DrawsTheKnownPixels)
{
    const Drawn drawn = Draw(GetParam().build());
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    // A fatal check, because the loop indexes the expected list by the drawn samples.
    ASSERT_EQ(drawn.samples.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < drawn.samples.size(); ++i) {
        // One level of leeway absorbs the rounding of half values such as 127.5.
        EXPECT_NEAR(drawn.samples[i], GetParam().expected[i], 1.0) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Stacks, LayerStructureTest, testing::ValuesIn(kStacks),
                         [](const testing::TestParamInfo<StackCase>& info) { return CaseName(info.param.what); });

} // namespace
