// The layers of a stack as the drawing walks them: groups hold their
// members, and a layer holds the layers clipped to it. Built from the flat
// file order (bottom first), where a group opens with a bounding divider
// and closes with the group's own record.
#pragma once

#include "compositor/LayerStack.h"

#include <cstddef>
#include <vector>

struct LayerNode {
    std::size_t nRecord = 0; // the layer's record; for a group the group's own
    bool bGroup = false;
    std::vector<LayerNode> members; // a group's, bottom first
    std::vector<LayerNode> clipped; // the layers clipped to this one, bottom first
};

// Groups nested deeper than this draw their members as if in the group
// around them, so that a crafted file cannot make the drawing recurse
// without end.
constexpr int kMaxGroupDepth = 64;

// The top-level nodes, bottom first. A bounding divider that no group
// record closes lets its layers stand in the group around it; a group
// record that closes nothing is left out. A clipped layer with nothing
// below it in its group draws unclipped.
std::vector<LayerNode> BuildLayerTree(const LayerStack& stack);

// Whether a node shows at all.
bool IsShown(const LayerRecord& record);
