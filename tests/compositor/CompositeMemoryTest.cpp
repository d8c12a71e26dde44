// The memory of a drawing: the budget is asked once, before anything, for
// at least what the drawing then holds; layers are read one at a time; a
// layer that cannot be read stops the drawing before anything is handed
// over.
#include "StackBuilder.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Moves the samples out of the records: the drawing then reads each
// channel through the stack's reader, as a load does, and the reader
// notes which layers it was asked for.
struct ReadOnDemand {
    // Indexed by layer, then channel, then byte, in the order the records had when Attach was
    // called.
    std::vector<std::vector<std::vector<std::uint8_t>>> store;
    // One entry for each channel asked for, holding the layer's index, so a layer with several
    // channels appears several times.
    std::vector<std::size_t> reads;
    bool bFail = false;

    // Call this when the stack is complete, and once per object: store is appended to, and its
    // positions must match the layer numbers. The reader captures this object's address, so the
    // object must stay in place and outlive every drawing of the stack.
    void Attach(LayerStack& stack)
    {
        for (LayerRecord& layer : stack.layers) {
            store.emplace_back();
            for (LayerChannel& channel : layer.channels) {
                store.back().push_back(std::move(channel.samples));
                // A moved-from vector has no specified content. Clearing it makes sure that the
                // record is empty and the samples come from the reader.
                channel.samples.clear();
            }
        }
        stack.readChannel = [this](std::size_t nLayer, std::size_t nChannel, std::uint8_t* pDest,
                                   std::uint64_t nBytes) {
            // Noted before the checks, so that a read that then fails is counted too.
            reads.push_back(nLayer);
            const std::vector<std::uint8_t>& samples = store[nLayer][nChannel];
            // The length must match exactly, which also keeps the copy below within the nBytes of
            // the destination.
            if (bFail || samples.size() != nBytes) {
                return false;
            }
            std::copy(samples.begin(), samples.end(), pDest);
            return true;
        };
    }
};

LayerRecord MaskedLayer(const LayerRect& bounds)
{
    LayerRecord layer = FlatLayer(bounds, {0.2, 0.4, 0.6}, 0.8);
    layer.userMask.bPresent = true;
    layer.userMask.bounds = bounds;
    const auto n = static_cast<std::size_t>((bounds.nBottom - bounds.nTop) * (bounds.nRight - bounds.nLeft));
    // One half-strength mask sample for each pixel of the bounds. The mask goes in last, and the
    // damage test relies on finding it with channels.back().
    layer.channels.push_back(LayerChannel{LayerChannelId::kUserMask, Samples(std::vector<double>(n, 0.5), 8)});
    return layer;
}

// Holds a function and not a stack, so each test gets a fresh one that it may empty or damage.
struct PlanCase {
    const char* what;
    std::function<LayerStack()> build;
};

// Other tests below pick entries by position, kPlans[0] and kPlans[2], so new cases belong at the
// end.
const PlanCase kPlans[] = {
    {"layers",
     [] {
         LayerStack stack = Stack(40, 30);
         stack.layers.push_back(FlatLayer({0, 0, 30, 40}, {1, 0, 0}));
         stack.layers.push_back(MaskedLayer({5, 5, 25, 35}));
         return stack;
     }},
    {"a clipping group",
     [] {
         LayerStack stack = Stack(40, 30);
         stack.layers.push_back(MaskedLayer({0, 0, 20, 20}));
         stack.layers.push_back(FlatLayer({0, 0, 30, 40}, {0, 1, 0}));
         stack.layers.back().bClipped = true;
         return stack;
     }},
    {"nested groups with masks",
     [] {
         // Records run from the bottom up: a divider opens a group and the group record above its
         // members closes it. Two dividers in a row therefore open the outer group and then the
         // inner one.
         LayerStack stack = Stack(40, 30);
         stack.layers.push_back(Divider());
         stack.layers.push_back(Divider());
         stack.layers.push_back(MaskedLayer({0, 0, 30, 40}));
         // Closes the inner group around the masked layer. The multiply layer that follows belongs
         // to the outer group, which the screen record closes.
         LayerRecord inner = GroupRecord("pass", 100);
         stack.layers.push_back(inner);
         stack.layers.push_back(FlatLayer({10, 10, 20, 20}, {0, 0, 1}, 1.0, 8, "mul "));
         stack.layers.push_back(GroupRecord("scrn"));
         stack.layers.push_back(MaskedLayer({2, 2, 8, 8}));
         // Clipped to the finished outer group, so this plan needs clipping on top of nesting.
         stack.layers.back().bClipped = true;
         return stack;
     }},
};

class PlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, AsksTheBudgetOnceForAtLeastWhatItHolds)
{
    LayerStack stack = GetParam().build();
    ReadOnDemand reader;
    reader.Attach(stack);
    int nAsked = 0;
    std::uint64_t nAskedBytes = 0;
    const Drawn drawn = Draw(stack, [&](std::uint64_t nBytes) {
        ++nAsked;
        nAskedBytes = nBytes;
        // Checked inside the callback, since after the drawing there would be no telling whether
        // the reads or the question came first.
        EXPECT_TRUE(reader.reads.empty()) << "a channel was read before the budget was asked";
        return true;
    });
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(nAskedBytes, drawn.report.nPlannedBytes);
    // Without this check a peak that was never recorded would pass the comparison below as zero.
    EXPECT_GT(drawn.report.nPeakBytes, 0u);
    EXPECT_LE(drawn.report.nPeakBytes, drawn.report.nPlannedBytes);
}

INSTANTIATE_TEST_SUITE_P(Stacks, PlanTest, testing::ValuesIn(kPlans),
                         [](const testing::TestParamInfo<PlanCase>& info) { return CaseName(info.param.what); });

// Ten layers of the full size show whether the plan grows with the number of layers.
TEST(CompositeMemoryTest, HoldsTheCompositeAndOneLayerAtATime)
{
    constexpr std::int32_t kWidth = 400, kHeight = 300, kLayers = 10;
    LayerStack stack = Stack(kWidth, kHeight);
    for (int i = 0; i < kLayers; ++i) {
        stack.layers.push_back(FlatLayer({0, 0, kHeight, kWidth}, {0.1 * i, 0.5, 1 - 0.1 * i}, 0.5));
    }
    ReadOnDemand reader;
    reader.Attach(stack);
    const Drawn drawn = Draw(stack);
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    const std::uint64_t nComposite = std::uint64_t{kWidth} * kHeight * 4 * sizeof(float);
    const std::uint64_t nLayer = std::uint64_t{kWidth} * kHeight * 4;
    // The composite is 400 x 300 x 4 floats, 1,920,000 bytes, and one 8-bit layer 480,000, so with
    // a tenth to spare the limit is 2,640,000. All ten layers held at once would take 4,800,000 on
    // their own.
    EXPECT_LE(drawn.report.nPlannedBytes, (nComposite + nLayer) * 11 / 10);
    // Equal neighbours are allowed, as the channels of one layer are read one after another.
    EXPECT_TRUE(std::is_sorted(reader.reads.begin(), reader.reads.end())) << "layers were read out of order";
}

TEST(CompositeMemoryTest, ARefusedBudgetReadsAndHandsOverNothing)
{
    LayerStack stack = kPlans[2].build();
    ReadOnDemand reader;
    reader.Attach(stack);
    // The refusal comes from the callback alone; the stack itself is one that PlanTest draws
    // successfully.
    const Drawn drawn = Draw(stack, [](std::uint64_t) { return false; });
    EXPECT_EQ(drawn.outcome, CompositeOutcome::kOverMemoryLimit);
    EXPECT_EQ(drawn.nSinkCalls, 0);
    EXPECT_TRUE(reader.reads.empty());
}

TEST(CompositeMemoryTest, AHugeLayerIsCountedNotAllocated)
{
    // Bounds of 2^31 x 2^31 pixels reaching into a small document.
    LayerStack stack = Stack(4, 4);
    LayerRecord layer;
    // Each side spans 2^32 - 1, more than a signed 32-bit integer holds, so the size has to be
    // worked out in wider numbers.
    layer.bounds = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    layer.channels.push_back(LayerChannel{0, {}});
    stack.layers.push_back(layer);
    ReadOnDemand reader;
    reader.Attach(stack);
    std::uint64_t nAsked = 0;
    const Drawn drawn = Draw(stack, [&](std::uint64_t nBytes) {
        nAsked = nBytes;
        // Refuses anything from 4 GiB up, so no allocation of that size is attempted.
        return nBytes < (std::uint64_t{1} << 32);
    });
    EXPECT_EQ(drawn.outcome, CompositeOutcome::kOverMemoryLimit);
    // A total that had wrapped around could come out small and be granted. The lower bound of 2^62
    // tells the two apart.
    EXPECT_GE(nAsked, std::uint64_t{1} << 62);
    EXPECT_TRUE(reader.reads.empty());
}

TEST(DamagedLayerTest, AChannelThatCannotBeReadStopsTheDrawing)
{
    struct Case {
        const char* what;
        std::function<void(LayerStack&, ReadOnDemand&)> damage;
    };
    // The first case reads through the reader. The other two leave the samples in the records and
    // make them one byte too short or too long; layers[1] is the masked layer of the plan.
    const Case cases[] = {
        {"the reader fails",
         [](LayerStack& stack, ReadOnDemand& reader) {
             reader.Attach(stack);
             reader.bFail = true;
         }},
        {"samples held in the record are too short",
         [](LayerStack& stack, ReadOnDemand&) { stack.layers[1].channels[0].samples.pop_back(); }},
        {"a mask's samples are too long",
         [](LayerStack& stack, ReadOnDemand&) { stack.layers[1].channels.back().samples.push_back(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayerStack stack = kPlans[0].build();
        ReadOnDemand reader;
        c.damage(stack, reader);
        const Drawn drawn = Draw(stack);
        EXPECT_EQ(drawn.outcome, CompositeOutcome::kDamagedLayer);
        // The bottom layer is intact in the last two cases and could be drawn, yet nothing of it
        // may reach the sink.
        EXPECT_EQ(drawn.nSinkCalls, 0);
    }
}

// Opens 5000 groups, puts one blue layer in the innermost and closes them all again. A call for
// each level could exhaust the stack here.
TEST(DeepGroupsTest, GroupsNestedThousandsDeepDrawWithoutRecursingThatDeep)
{
    LayerStack stack = Stack(2, 2);
    for (int i = 0; i < 5000; ++i) {
        stack.layers.push_back(Divider());
    }
    stack.layers.push_back(FlatLayer({0, 0, 2, 2}, {0, 0, 1}));
    for (int i = 0; i < 5000; ++i) {
        // Alternates isolated and pass-through groups from the inside out, so that both kinds are
        // nested in each other.
        stack.layers.push_back(GroupRecord(i % 2 == 0 ? "norm" : "pass", 255));
    }
    const Drawn drawn = Draw(stack);
    ASSERT_EQ(drawn.outcome, CompositeOutcome::kDrawn);
    EXPECT_EQ(drawn.samples[2], 255u);
    // Blue is 255 on blank white paper too; the red sample at 0 is what shows that the layer was
    // drawn.
    EXPECT_EQ(drawn.samples[0], 0u);
}

} // namespace
