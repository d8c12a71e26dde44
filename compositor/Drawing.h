// The walk that draws a layer tree into a canvas: layers one at a time,
// groups that pass through straight onto the canvas below, other groups and
// layers with clipped layers on a canvas of their own, blended down after.
// PeakBytes works out, before anything is allocated, what the walk holds at
// its most; the walk allocates through the same tracker and never more.
#pragma once

#include "compositor/BlendRow.h"
#include "compositor/Canvas.h"
#include "compositor/LayerTree.h"

#include <vector>

class CDrawing {
public:
    CDrawing(const LayerStack& stack, CMemoryTracker& tracker);

    // The bytes of the walk's row buffers and of everything the nodes need
    // at once while drawn into a canvas over target (not the canvas itself).
    static std::uint64_t PeakBytes(const LayerStack& stack, const std::vector<LayerNode>& nodes,
                                   const LayerRect& target);

    // False when a layer's channels cannot be read.
    bool DrawList(const std::vector<LayerNode>& nodes, CCanvas& target);

private:
    bool DrawNode(const LayerNode& node, CCanvas& target, bool bKeepAlpha);
    bool DrawClipGroup(const LayerNode& base, CCanvas& target);
    bool DrawLayer(std::size_t nRecord, CCanvas& target, BlendMode mode, float factor, bool bKeepAlpha);
    bool DrawGroup(const LayerNode& node, CCanvas& target, bool bKeepAlpha, bool bBaseOfClip);
    bool DrawPassThrough(const LayerNode& node, CCanvas& target, float factor);
    bool BlendCanvas(const CCanvas& source, const std::size_t* pMaskRecord, CCanvas& target, BlendMode mode,
                     float factor, bool bKeepAlpha);
    // The target's rows y, n values from x, to and from m_pTargetRows.
    void ReadTarget(const CCanvas& target, std::int32_t y, std::int32_t x, std::int32_t n);
    void WriteTarget(CCanvas& target, std::int32_t y, std::int32_t x, std::int32_t n);
    // A blend over the row buffers, across area.
    BlendRowArgs RowArgs(BlendMode mode, const LayerRect& area, bool bKeepAlpha) const;

    const LayerStack& m_stack;
    CMemoryTracker& m_tracker;
    int m_nColors;
    // Rows a document row wide: the source's colours and alpha, the target's
    // colours and alpha read from its canvas, the blend's working rows.
    CTrackedArray<float> m_rows;
    float* m_pColorRows[kMaxColorChannels] = {};
    float* m_pAlphaRow = nullptr;
    float* m_pTargetRows[kMaxColorChannels + 1] = {}; // the last is the alpha
    float* m_pScratch = nullptr;
};

// The row buffers of a drawing, in floats a document row wide.
constexpr int RowBuffersOf(int nColors)
{
    return 2 * (nColors + 1) + kBlendScratchRows;
}

// Shared by the walk and its plan.
inline float Factor(std::uint8_t nValue)
{
    return static_cast<float>(nValue) * (1.0f / 255.0f);
}
inline BlendMode ModeOf(const LayerRecord& record)
{
    return BlendModeFromKey(record.blendMode);
}
// Whether a record has a pixel or vector mask that the drawing uses.
bool HasMasks(const LayerRecord& record);

// The part of the document a node can change.
LayerRect NodeReach(const LayerStack& stack, const LayerNode& node);
