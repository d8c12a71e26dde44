// What the drawing walk holds at its most, worked out by the same steps as
// the walk: each canvas it makes, plus the most that anything drawn into
// that canvas holds at once.
#include "compositor/Drawing.h"
#include "compositor/LayerPixels.h"

#include <algorithm>

namespace {

// Declared ahead because the functions recurse through each other: a list asks its nodes, and a
// group node asks its list.
std::uint64_t NodePeak(const LayerStack& stack, const LayerNode& node, const LayerRect& target, bool bKeepAlpha,
                       bool bBaseOfClip);

// Siblings are drawn one after another, so the largest counts and not the sum: nodes needing 5 and
// 8 MB peak at 8 MB.
std::uint64_t ListPeak(const LayerStack& stack, const std::vector<LayerNode>& nodes, const LayerRect& target)
{
    std::uint64_t nPeak = 0;
    for (const LayerNode& node : nodes) {
        nPeak = std::max(nPeak, NodePeak(stack, node, target, false, false));
    }
    return nPeak;
}

std::uint64_t MaskPeak(const LayerStack& stack, std::size_t nRecord, const LayerRect& area)
{
    return CLayerPixels::Bytes(stack, stack.layers[nRecord], false, Width(area));
}

std::uint64_t GroupPeak(const LayerStack& stack, const LayerNode& node, const LayerRect& target, bool bKeepAlpha,
                        bool bBaseOfClip)
{
    const LayerRecord& record = stack.layers[node.nRecord];
    // As the base of a clip, a group is counted with its fill opacity alone and in normal mode, so
    // even a pass-through base gets a canvas.
    const float factor =
        bBaseOfClip ? Factor(record.nFillOpacity) : Factor(record.nOpacity) * Factor(record.nFillOpacity);
    const BlendMode mode = bBaseOfClip ? BlendMode::kNormal : ModeOf(record);
    const int nColors = ColorChannelsOf(stack.nColorMode);
    if (factor <= 0.0f) {
        return 0;
    }
    const LayerRect reach = Intersect(NodeReach(stack, node), target);
    if (mode == BlendMode::kPassThrough && !bKeepAlpha) {
        // Such a group needs no canvas: its members draw straight into the target.
        if (factor >= 1.0f && !HasMasks(record)) {
            return ListPeak(stack, node.members, target);
        }
        if (IsEmpty(reach)) {
            return 0;
        }
        // Members are still measured against the whole target, not the reach. They and the group's
        // masks are not held together, so the larger is added to the canvas.
        return SaturatingAdd(CCanvas::Bytes(reach, nColors, stack.nDepth),
                             std::max(ListPeak(stack, node.members, target), MaskPeak(stack, node.nRecord, reach)));
    }
    if (IsEmpty(reach)) {
        return 0;
    }
    // Members of an isolated group draw into its own canvas, so the reach becomes their target. A
    // canvas of 10 MB, members of 6 and masks of 2 give 16.
    return SaturatingAdd(CCanvas::Bytes(reach, nColors, stack.nDepth),
                         std::max(ListPeak(stack, node.members, reach), MaskPeak(stack, node.nRecord, reach)));
}

std::uint64_t NodePeak(const LayerStack& stack, const LayerNode& node, const LayerRect& target, bool bKeepAlpha,
                       bool bBaseOfClip)
{
    const LayerRecord& record = stack.layers[node.nRecord];
    if (!IsShown(record)) {
        return 0;
    }
    if (!node.clipped.empty() && !bBaseOfClip) {
        const LayerRect reach = Intersect(NodeReach(stack, node), target);
        if (IsEmpty(reach)) {
            return 0;
        }
        // Passing true for bBaseOfClip keeps the same node from entering this branch again without
        // end. Clipped nodes get bKeepAlpha, which makes a pass-through group among them take a
        // canvas.
        std::uint64_t nInner = NodePeak(stack, node, reach, false, true);
        for (const LayerNode& clip : node.clipped) {
            nInner = std::max(nInner, NodePeak(stack, clip, reach, true, false));
        }
        return SaturatingAdd(CCanvas::Bytes(reach, ColorChannelsOf(stack.nColorMode), stack.nDepth), nInner);
    }
    if (node.bGroup) {
        return GroupPeak(stack, node, target, bKeepAlpha, bBaseOfClip);
    }
    const LayerRect reach = Intersect(ReachOf(stack, record, true), target);
    if (IsEmpty(reach)) {
        return 0;
    }
    return CLayerPixels::Bytes(stack, record, true, Width(reach));
}

} // namespace

// A disabled pixel mask does not count, since ChooseMask has reset its index to -1.
bool HasMasks(const LayerRecord& record)
{
    const MaskChoice choice = ChooseMask(record);
    return choice.nChannel >= 0 || choice.bVector;
}

std::uint64_t CDrawing::PeakBytes(const LayerStack& stack, const std::vector<LayerNode>& nodes, const LayerRect& target)
{
    // Row buffers span the full document width however narrow the target is, and are added because
    // they are held throughout the walk.
    const std::uint64_t nRows = static_cast<std::uint64_t>(std::max(stack.nWidth, 0)) *
                                static_cast<std::uint64_t>(RowBuffersOf(ColorChannelsOf(stack.nColorMode))) *
                                sizeof(float);
    return SaturatingAdd(nRows, ListPeak(stack, nodes, target));
}
