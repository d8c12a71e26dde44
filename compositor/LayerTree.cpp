// Builds the tree of groups and clipping from the flat list of records.
#include "compositor/LayerTree.h"

namespace {

// Appends a node to a group's member list: a clipped one goes with the
// nearest unclipped node below it.
void Append(const LayerStack& stack, std::vector<LayerNode>& list, LayerNode node)
{
    if (stack.layers[node.nRecord].bClipped && !list.empty()) {
        list.back().clipped.push_back(std::move(node));
        return;
    }
    list.push_back(std::move(node));
}

} // namespace

bool IsShown(const LayerRecord& record)
{
    return record.bVisible;
}

std::vector<LayerNode> BuildLayerTree(const LayerStack& stack)
{
    // open[0] is the top level; each open group adds a list.
    std::vector<std::vector<LayerNode>> open(1);
    int nIgnoredDividers = 0; // dividers past the depth limit, still to be closed
    for (std::size_t i = 0; i < stack.layers.size(); ++i) {
        const LayerRecord& record = stack.layers[i];
        switch (record.nSection) {
        case LayerSection::kBoundingDivider:
            if (open.size() > static_cast<std::size_t>(kMaxGroupDepth)) {
                ++nIgnoredDividers;
            } else {
                open.emplace_back();
            }
            break;
        case LayerSection::kOpenFolder:
        case LayerSection::kClosedFolder: {
            if (nIgnoredDividers > 0) {
                --nIgnoredDividers;
                break;
            }
            if (open.size() < 2) {
                break;
            }
            LayerNode group;
            group.nRecord = i;
            group.bGroup = true;
            group.members = std::move(open.back());
            open.pop_back();
            Append(stack, open.back(), std::move(group));
            break;
        }
        default: {
            LayerNode layer;
            layer.nRecord = i;
            Append(stack, open.back(), std::move(layer));
            break;
        }
        }
    }
    // Groups left open: their members join the group around them.
    while (open.size() > 1) {
        std::vector<LayerNode> members = std::move(open.back());
        open.pop_back();
        for (LayerNode& node : members) {
            std::vector<LayerNode> clipped = std::move(node.clipped);
            node.clipped.clear();
            Append(stack, open.back(), std::move(node));
            for (LayerNode& clip : clipped) {
                Append(stack, open.back(), std::move(clip));
            }
        }
    }
    return std::move(open.front());
}
