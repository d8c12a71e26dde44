// One layer's pixels as the drawing reads them, row after row from the top
// of an area: its colour values and alpha (transparency channel, fill
// pixels, pixel mask, vector mask), without its opacity. The channels are
// read when the layer is drawn and released with the object, so that one
// layer is held at a time.
#pragma once

#include "compositor/BlendRow.h"
#include "compositor/Canvas.h"
#include "compositor/FillDrawing.h"
#include "compositor/LayerStack.h"
#include "compositor/PathRaster.h"

#include <memory>
#include <optional>

// The pixel mask a record uses (-3 when present beside a vector mask, else
// -2) and whether its vector mask is drawn too.
struct MaskChoice {
    int nChannel = -1; // index into the record's channels; -1: no pixel mask
    LayerMask mask;
    LayerRect rect; // in document pixels
    bool bVector = false;
};
MaskChoice ChooseMask(const LayerRecord& record);

// Whether a record's pixels come from its fill rather than its channels:
// a fill layer without channels.
bool DrawsFill(const LayerRecord& record);

// The part of the document a record can change: its bounds (the document
// for a fill), within a pixel mask that hides everything outside itself.
LayerRect ReachOf(const LayerStack& stack, const LayerRecord& record, bool bPixels);

class CLayerPixels {
public:
    // What the object holds for record over an area nWidth wide: channels,
    // edges of the vector mask, row buffers.
    static std::uint64_t Bytes(const LayerStack& stack, const LayerRecord& record, bool bPixels, std::int32_t nWidth);

    // bPixels false: the masks only, as a group's are.
    CLayerPixels(const LayerStack& stack, std::size_t nRecord, bool bPixels, const LayerRect& area,
                 CMemoryTracker& tracker);

    // Reads the channels. False when one cannot be read or has the wrong
    // size. Throws std::bad_alloc when memory runs out.
    bool Load();

    // Row y of the area (rows in increasing order): colours and alpha.
    void Row(std::int32_t y, float* const* pColor, float* pAlpha);
    // Multiplies row y of pAlpha by the masks.
    void ApplyMasks(std::int32_t y, float* pAlpha);

private:
    struct Plane {
        const std::uint8_t* pBytes = nullptr; // null: the channel is absent
        LayerRect rect;
    };
    bool LoadChannel(std::size_t nChannel, const LayerRect& rect, Plane& plane, CTrackedArray<std::uint8_t>& storage);
    // Samples of row y from the area's left edge into pOut, outside value
    // where the plane does not reach.
    void ReadPlaneRow(const Plane& plane, std::int32_t y, float fOutside, float* pOut) const;

    const LayerStack& m_stack;
    std::size_t m_nRecord;
    const LayerRecord& m_record;
    bool m_bPixels;
    LayerRect m_area;
    CMemoryTracker& m_tracker;
    int m_nColors;
    int m_nBytesPerSample;
    MaskChoice m_mask;
    Plane m_colorPlanes[kMaxColorChannels];
    Plane m_alphaPlane;
    Plane m_maskPlane;
    CTrackedArray<std::uint8_t> m_storage[kMaxColorChannels + 2];
    CTrackedArray<float> m_row;
    std::optional<CFillSource> m_fill;
    std::unique_ptr<CPathRaster> m_path;
};
