// Drawing the tree: opacity times fill opacity on every layer; a layer with
// layers clipped to it is drawn with its fill opacity and masks on a canvas
// of its own, the clipped layers are blended inside its alpha, and the
// canvas goes down with the base's mode and opacity.
#include "compositor/Drawing.h"

#include "compositor/LayerPixels.h"

// Draws the tree recursively: DrawNode picks a path for each shown node, and the blending is done
// row by row, reading the target, blending and writing back. One set of row buffers serves the
// whole recursion, so their contents do not survive a nested draw; whatever must last is kept in a
// canvas. Work is limited to a node's reach cut to the target's rectangle, and the extra canvases
// cover just that area. A false result stops the walk at once and leaves the target partly drawn.
LayerRect NodeReach(const LayerStack& stack, const LayerNode& node)
{
    const LayerRecord& record = stack.layers[node.nRecord];
    // Layers clipped to a node are not counted, because they are drawn with the alpha kept and
    // cannot extend past their base.
    if (!node.bGroup) {
        return ReachOf(stack, record, true);
    }
    LayerRect reach;
    for (const LayerNode& member : node.members) {
        // Hidden members draw nothing, so they must not enlarge the canvas made for the group.
        if (IsShown(stack.layers[member.nRecord])) {
            reach = Unite(reach, NodeReach(stack, member));
        }
    }
    return reach;
}

CDrawing::CDrawing(const LayerStack& stack, CMemoryTracker& tracker)
    : m_stack(stack), m_tracker(tracker), m_nColors(ColorChannelsOf(stack.nColorMode))
{
    const auto nWidth = static_cast<std::uint64_t>(stack.nWidth);
    // One block is cut into rows in a fixed order. For RGB, rows 0 to 2 are the source colours, 3
    // its alpha, 4 to 7 the target's colours and alpha, and the scratch rows start at 8.
    // RowBuffersOf has to count the same rows.
    m_rows.Allocate(tracker, nWidth * static_cast<std::uint64_t>(RowBuffersOf(m_nColors)));
    float* row = m_rows.Get();
    for (int c = 0; c < m_nColors; ++c, row += nWidth) {
        m_pColorRows[c] = row;
    }
    m_pAlphaRow = row;
    row += nWidth;
    // Runs once more than there are colours, to place the target's alpha after them.
    for (int c = 0; c <= m_nColors; ++c, row += nWidth) {
        m_pTargetRows[c] = row;
    }
    m_pScratch = row;
}

void CDrawing::ReadTarget(const CCanvas& target, std::int32_t y, std::int32_t x, std::int32_t n)
{
    for (int c = 0; c <= m_nColors; ++c) {
        target.Read(c, y, x, n, m_pTargetRows[c]);
    }
}

void CDrawing::WriteTarget(CCanvas& target, std::int32_t y, std::int32_t x, std::int32_t n)
{
    for (int c = 0; c <= m_nColors; ++c) {
        target.Write(c, y, x, n, m_pTargetRows[c]);
    }
}

BlendRowArgs CDrawing::RowArgs(BlendMode mode, const LayerRect& area, bool bKeepAlpha) const
{
    BlendRowArgs args;
    args.mode = mode;
    args.nColors = m_nColors;
    args.nCount = Width(area);
    args.bKeepAlpha = bKeepAlpha;
    // Positions are in document coordinates. The caller sets nY for each row; the pointers stay
    // valid because only the contents of the buffers change.
    args.nX = area.nLeft;
    for (int c = 0; c < m_nColors; ++c) {
        args.pSource[c] = m_pColorRows[c];
        args.pTarget[c] = m_pTargetRows[c];
    }
    args.pSourceAlpha = m_pAlphaRow;
    args.pTargetAlpha = m_pTargetRows[m_nColors];
    args.pScratch = m_pScratch;
    return args;
}

bool CDrawing::DrawList(const std::vector<LayerNode>& nodes, CCanvas& target)
{
    for (const LayerNode& node : nodes) {
        if (!DrawNode(node, target, false)) {
            return false;
        }
    }
    return true;
}

bool CDrawing::DrawNode(const LayerNode& node, CCanvas& target, bool bKeepAlpha)
{
    const LayerRecord& record = m_stack.layers[node.nRecord];
    if (!IsShown(record)) {
        return true; // and so are the layers clipped to it
    }
    // Tested before bGroup, so that a group with layers clipped to it also gets its own canvas.
    if (!node.clipped.empty()) {
        return DrawClipGroup(node, target);
    }
    if (node.bGroup) {
        return DrawGroup(node, target, bKeepAlpha, false);
    }
    // The two opacities multiply: 128 and 128 give about 0.502 * 0.502 = 0.252.
    return DrawLayer(node.nRecord, target, ModeOf(record), Factor(record.nOpacity) * Factor(record.nFillOpacity),
                     bKeepAlpha);
}

bool CDrawing::DrawClipGroup(const LayerNode& base, CCanvas& target)
{
    const LayerRecord& record = m_stack.layers[base.nRecord];
    const LayerRect reach = Intersect(NodeReach(m_stack, base), target.Rect());
    // Nothing to draw counts as success; false is kept for channels that cannot be read.
    if (IsEmpty(reach)) {
        return true;
    }
    CCanvas canvas(m_tracker, reach, m_nColors, m_stack.nDepth);
    // The base goes down in normal mode with its fill opacity only. Its own mode and opacity wait
    // for the final blend, so they act once, on the base and its clipped layers together.
    const bool bBase = base.bGroup
                           ? DrawGroup(base, canvas, false, true)
                           : DrawLayer(base.nRecord, canvas, BlendMode::kNormal, Factor(record.nFillOpacity), false);
    if (!bBase) {
        return false;
    }
    for (const LayerNode& clip : base.clipped) {
        // Keeping the alpha lets a clipped layer change the colours inside the base without
        // widening its shape.
        if (!DrawNode(clip, canvas, true)) {
            return false;
        }
    }
    BlendMode mode = ModeOf(record);
    // The base is already on a canvas of its own, so passing through no longer applies and it
    // blends as normal.
    if (mode == BlendMode::kPassThrough) {
        mode = BlendMode::kNormal;
    }
    // No mask record is passed: the base's masks took effect when it was drawn onto this canvas,
    // and would otherwise count twice.
    return BlendCanvas(canvas, nullptr, target, mode, Factor(record.nOpacity), false);
}

bool CDrawing::DrawLayer(std::size_t nRecord, CCanvas& target, BlendMode mode, float factor, bool bKeepAlpha)
{
    const LayerRecord& record = m_stack.layers[nRecord];
    const LayerRect reach = Intersect(ReachOf(m_stack, record, true), target.Rect());
    // Checked before Load, so a layer with zero opacity costs no memory and its channels are not
    // read.
    if (IsEmpty(reach) || factor <= 0.0f) {
        return true;
    }
    CLayerPixels pixels(m_stack, nRecord, true, reach, m_tracker);
    if (!pixels.Load()) {
        return false;
    }
    BlendRowArgs args = RowArgs(mode, reach, bKeepAlpha);
    for (std::int32_t y = reach.nTop; y < reach.nBottom; ++y) {
        pixels.Row(y, m_pColorRows, m_pAlphaRow);
        for (std::int32_t i = 0; i < args.nCount; ++i) {
            // Opacity acts on the source alpha alone; the colours are not premultiplied and stay
            // as they are.
            m_pAlphaRow[i] *= factor;
        }
        ReadTarget(target, y, reach.nLeft, args.nCount);
        args.nY = y;
        BlendRow(args);
        WriteTarget(target, y, reach.nLeft, args.nCount);
    }
    return true;
}

bool CDrawing::DrawGroup(const LayerNode& node, CCanvas& target, bool bKeepAlpha, bool bBaseOfClip)
{
    const LayerRecord& record = m_stack.layers[node.nRecord];
    const float factor =
        bBaseOfClip ? Factor(record.nFillOpacity) : Factor(record.nOpacity) * Factor(record.nFillOpacity);
    BlendMode mode = bBaseOfClip ? BlendMode::kNormal : ModeOf(record);
    // Members may be drawn straight onto the target only when its alpha is free to change. A
    // clipped group falls through to a canvas of its own and blends as normal.
    if (mode == BlendMode::kPassThrough && !bKeepAlpha) {
        return DrawPassThrough(node, target, factor);
    }
    if (mode == BlendMode::kPassThrough) {
        mode = BlendMode::kNormal;
    }
    const LayerRect reach = Intersect(NodeReach(m_stack, node), target.Rect());
    if (IsEmpty(reach) || factor <= 0.0f) {
        return true;
    }
    CCanvas canvas(m_tracker, reach, m_nColors, m_stack.nDepth);
    // The members must be finished before BlendCanvas fills the row buffers, since drawing them
    // uses the same buffers.
    if (!DrawList(node.members, canvas)) {
        return false;
    }
    return BlendCanvas(canvas, &node.nRecord, target, mode, factor, bKeepAlpha);
}

bool CDrawing::DrawPassThrough(const LayerNode& node, CCanvas& target, float factor)
{
    const LayerRecord& record = m_stack.layers[node.nRecord];
    if (factor <= 0.0f) {
        return true;
    }
    // At full opacity and without masks there is nothing to mix back, so no copy of the target is
    // made.
    if (factor >= 1.0f && !HasMasks(record)) {
        return DrawList(node.members, target);
    }
    const LayerRect reach = Intersect(NodeReach(m_stack, node), target.Rect());
    if (IsEmpty(reach)) {
        return true;
    }
    // The members go straight onto the canvas; where the group's opacity
    // and masks hold less than all, the canvas is mixed back towards what
    // it held before, premultiplied.
    CCanvas saved(m_tracker, reach, m_nColors, m_stack.nDepth);
    const std::int32_t nWidth = Width(reach);
    // The copy has to be taken before the members overwrite the target.
    for (std::int32_t y = reach.nTop; y < reach.nBottom; ++y) {
        ReadTarget(target, y, reach.nLeft, nWidth);
        WriteTarget(saved, y, reach.nLeft, nWidth);
    }
    if (!DrawList(node.members, target)) {
        return false;
    }
    // Created only after the members are drawn, so the masks' memory is not held during the
    // recursion.
    CLayerPixels masks(m_stack, node.nRecord, false, reach, m_tracker);
    if (!masks.Load()) {
        return false;
    }
    // The row buffers are borrowed under other names: the source alpha holds the weights, the
    // scratch the old alpha, and the colour rows the old colours. Nothing may be drawn inside the
    // loop below.
    float* weight = m_pAlphaRow;
    float* before = m_pScratch;
    for (std::int32_t y = reach.nTop; y < reach.nBottom; ++y) {
        std::fill(weight, weight + nWidth, factor);
        masks.ApplyMasks(y, weight);
        ReadTarget(target, y, reach.nLeft, nWidth);
        saved.Read(m_nColors, y, reach.nLeft, nWidth, before);
        for (int c = 0; c < m_nColors; ++c) {
            saved.Read(c, y, reach.nLeft, nWidth, m_pColorRows[c]);
        }
        float* alpha = m_pTargetRows[m_nColors];
        for (std::int32_t i = 0; i < nWidth; ++i) {
            const float w = weight[i];
            // With alpha 0.4 before, 0.8 after and weight 0.5, the result is 0.6. If the colour
            // went from 1.0 to 0.5, the premultiplied sum is 0.2 + 0.2 = 0.4, and dividing by 0.6
            // gives 0.667.
            const float a = before[i] + w * (alpha[i] - before[i]);
            for (int c = 0; c < m_nColors; ++c) {
                float& color = m_pTargetRows[c][i];
                const float premultiplied = m_pColorRows[c][i] * before[i] * (1.0f - w) + color * alpha[i] * w;
                // A fully transparent result has no colour to recover, and dividing by its alpha
                // would give no number.
                color = a > 0.0f ? premultiplied / a : 0.0f;
            }
            // Stored after the colour loop, which still needs the alpha as drawn.
            alpha[i] = a;
        }
        WriteTarget(target, y, reach.nLeft, nWidth);
    }
    return true;
}

bool CDrawing::BlendCanvas(const CCanvas& source, const std::size_t* pMaskRecord, CCanvas& target, BlendMode mode,
                           float factor, bool bKeepAlpha)
{
    const LayerRect area = Intersect(source.Rect(), target.Rect());
    if (IsEmpty(area)) {
        return true;
    }
    std::optional<CLayerPixels> masks;
    // Loaded only for a caller that wants the record's masks applied, and only over the area being
    // blended.
    if (pMaskRecord != nullptr) {
        masks.emplace(m_stack, *pMaskRecord, false, area, m_tracker);
        if (!masks->Load()) {
            return false;
        }
    }
    BlendRowArgs args = RowArgs(mode, area, bKeepAlpha);
    for (std::int32_t y = area.nTop; y < area.nBottom; ++y) {
        for (int c = 0; c < m_nColors; ++c) {
            source.Read(c, y, area.nLeft, args.nCount, m_pColorRows[c]);
        }
        source.Read(m_nColors, y, area.nLeft, args.nCount, m_pAlphaRow);
        for (std::int32_t i = 0; i < args.nCount; ++i) {
            m_pAlphaRow[i] *= factor;
        }
        if (masks) {
            masks->ApplyMasks(y, m_pAlphaRow);
        }
        ReadTarget(target, y, area.nLeft, args.nCount);
        args.nY = y;
        BlendRow(args);
        WriteTarget(target, y, area.nLeft, args.nCount);
    }
    return true;
}
