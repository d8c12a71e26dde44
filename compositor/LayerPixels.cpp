// Reading one layer's channels and masks row by row.
#include "compositor/LayerPixels.h"

#include "compositor/StoredSamples.h"

#include <algorithm>

namespace {

// When an id occurs twice the first channel in record order wins; -1 means there is none, so
// callers test for >= 0 before indexing.
int FindChannel(const LayerRecord& record, std::int16_t nId)
{
    for (std::size_t i = 0; i < record.channels.size(); ++i) {
        if (record.channels[i].nId == nId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Bounds measured from the layer's corner are moved by its top and left: a mask at top 10, left 5
// of a layer at top 100, left 40 starts at 110, 45.
LayerRect MaskRect(const LayerRecord& record, const LayerMask& mask)
{
    LayerRect rect = mask.bounds;
    if (mask.bRelativeToLayer) {
        const auto shift = [](std::int32_t a, std::int32_t b) {
            // The sum is taken in 64 bits and clamped, so extreme stored bounds stick at the int32
            // limits instead of overflowing.
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT32_MIN, INT32_MAX));
        };
        rect = LayerRect{shift(rect.nTop, record.bounds.nTop), shift(rect.nLeft, record.bounds.nLeft),
                         shift(rect.nBottom, record.bounds.nTop), shift(rect.nRight, record.bounds.nLeft)};
    }
    return rect;
}

// Transparency and masks have negative ids, so a layer carrying nothing but those counts as having
// no colour.
bool HasColorChannel(const LayerRecord& record)
{
    return std::any_of(record.channels.begin(), record.channels.end(),
                       [](const LayerChannel& channel) { return channel.nId >= 0; });
}

} // namespace

MaskChoice ChooseMask(const LayerRecord& record)
{
    MaskChoice choice;
    // Channels marked irrelevant are the editor's own drawing of the layer's
    // fill within its vector mask: the mask is in them already.
    const bool bRendered = record.bIrrelevant && !DrawsFill(record);
    // The irrelevant flag matters only when the channels are what gets drawn. A fill computed
    // afresh has no mask in it yet, so its vector mask still applies.
    const bool bVector = record.vectorMask.bPresent && !record.vectorMask.bDisabled && !bRendered;
    const int nReal = FindChannel(record, LayerChannelId::kRealUserMask);
    const int nUser = FindChannel(record, LayerChannelId::kUserMask);
    // A mask needs both its record and its channel; if either is missing the next choice is tried.
    // bVector stays false here, or the vector mask would be multiplied in twice.
    if (record.realUserMask.bPresent && nReal >= 0) {
        // The real mask is the pixel mask and the vector mask in one.
        choice.nChannel = nReal;
        choice.mask = record.realUserMask;
    } else if (record.userMask.bPresent && nUser >= 0) {
        choice.nChannel = nUser;
        choice.mask = record.userMask;
        choice.bVector = bVector && !record.userMask.bFromRendering;
    } else {
        choice.bVector = bVector;
    }
    // The disabled flag is tested after the choice, so a disabled real mask does not fall back to
    // the user mask.
    if (choice.nChannel >= 0 && choice.mask.bDisabled) {
        choice.nChannel = -1;
    }
    if (choice.nChannel >= 0) {
        choice.rect = MaskRect(record, choice.mask);
    }
    return choice;
}

// A fill record that has colour channels and non-empty bounds is drawn from those channels
// instead.
bool DrawsFill(const LayerRecord& record)
{
    return record.nFillKind != FillKind::kNone && (IsEmpty(record.bounds) || !HasColorChannel(record));
}

LayerRect ReachOf(const LayerStack& stack, const LayerRecord& record, bool bPixels)
{
    const LayerRect document{0, 0, stack.nHeight, stack.nWidth};
    LayerRect reach = document;
    if (bPixels && !DrawsFill(record)) {
        reach = Intersect(record.bounds, document);
    }
    const MaskChoice choice = ChooseMask(record);
    // Outside its rectangle such a mask multiplies alpha by 0, so cropping to it loses nothing.
    // Inverted, a default of 0 becomes 1 outside, and the layer still shows there.
    if (choice.nChannel >= 0 && choice.mask.nDefaultColor == 0 && !choice.mask.bInverted) {
        reach = Intersect(reach, choice.rect);
    }
    return reach;
}

// The sums saturate, so huge bounds give a huge figure and cannot wrap round to a small one that a
// budget would accept.
std::uint64_t CLayerPixels::Bytes(const LayerStack& stack, const LayerRecord& record, bool bPixels, std::int32_t nWidth)
{
    const std::uint64_t nSample = stack.nDepth == 16 ? 2 : 1;
    std::uint64_t nBytes = 0;
    // Without a reader the planes point into the records' own samples, so channels add nothing
    // here.
    if (stack.readChannel) {
        const MaskChoice choice = ChooseMask(record);
        if (choice.nChannel >= 0) {
            nBytes = SaturatingMultiply(static_cast<std::uint64_t>(Area(choice.rect)), nSample);
        }
        if (bPixels && !DrawsFill(record)) {
            const std::uint64_t nPlane = SaturatingMultiply(static_cast<std::uint64_t>(Area(record.bounds)), nSample);
            // The extra plane is transparency, counted even if the layer lacks it. An RGB layer of
            // 100 by 50 at 16 bits gives 10000 bytes a plane, 40000 for four.
            const auto nPlanes = static_cast<std::uint64_t>(ColorChannelsOf(stack.nColorMode) + 1);
            nBytes = SaturatingAdd(nBytes, SaturatingMultiply(nPlane, nPlanes));
        }
    }
    if (ChooseMask(record).bVector) {
        nBytes = SaturatingAdd(nBytes, PathEdgeBytes(record.vectorMask));
    }
    const std::uint64_t nRows = 4 * (static_cast<std::uint64_t>(std::max(nWidth, 0)) + 1) * sizeof(float);
    return SaturatingAdd(nBytes, nRows);
}

// The stack and tracker are kept by reference, as is the record inside the stack's vector, so both
// must outlive the object and the layers must not be added to or removed meanwhile. m_mask is
// built from m_record, which therefore has to stay declared before it.
CLayerPixels::CLayerPixels(const LayerStack& stack, std::size_t nRecord, bool bPixels, const LayerRect& area,
                           CMemoryTracker& tracker)
    : m_stack(stack), m_nRecord(nRecord), m_record(stack.layers[nRecord]), m_bPixels(bPixels), m_area(area),
      m_tracker(tracker), m_nColors(ColorChannelsOf(stack.nColorMode)), m_nBytesPerSample(stack.nDepth == 16 ? 2 : 1),
      m_mask(ChooseMask(m_record))
{
}

// Points the plane at bytes owned elsewhere: the record's samples, or storage filled by the
// reader.
bool CLayerPixels::LoadChannel(std::size_t nChannel, const LayerRect& rect, Plane& plane,
                               CTrackedArray<std::uint8_t>& storage)
{
    plane.rect = rect;
    const auto nBytes =
        SaturatingMultiply(static_cast<std::uint64_t>(Area(rect)), static_cast<std::uint64_t>(m_nBytesPerSample));
    if (nBytes == 0) {
        return true; // nothing to read: the plane is all outside
    }
    if (!m_stack.readChannel) {
        const std::vector<std::uint8_t>& samples = m_record.channels[nChannel].samples;
        // ReadPlaneRow computes offsets from the rectangle alone and never looks at a buffer
        // length, so this exact match is what keeps its reads within the samples.
        if (samples.size() != nBytes) {
            return false;
        }
        plane.pBytes = samples.data();
        return true;
    }
    storage.Allocate(m_tracker, nBytes, false); // the reader fills every byte
    if (!m_stack.readChannel(m_nRecord, nChannel, storage.Get(), nBytes)) {
        return false;
    }
    plane.pBytes = storage.Get();
    return true;
}

// Must succeed before Row or ApplyMasks is called, since both rely on the buffers and planes set
// up here.
bool CLayerPixels::Load()
{
    const auto nWidth = static_cast<std::uint64_t>(Width(m_area));
    m_row.Allocate(m_tracker, nWidth + 1);
    m_alphaPlane.rect = m_record.bounds;
    if (m_bPixels && DrawsFill(m_record)) {
        m_fill.emplace(m_stack, m_record);
    } else if (m_bPixels) {
        // Colour channels have ids 0, 1, 2 and so on, matching the plane index. A missing one is
        // no failure: its plane stays null and reads as 0.
        for (int c = 0; c < m_nColors; ++c) {
            const int nChannel = FindChannel(m_record, static_cast<std::int16_t>(c));
            if (nChannel >= 0 &&
                !LoadChannel(static_cast<std::size_t>(nChannel), m_record.bounds, m_colorPlanes[c], m_storage[c])) {
                return false;
            }
        }
        const int nAlpha = FindChannel(m_record, LayerChannelId::kTransparency);
        if (nAlpha >= 0 &&
            !LoadChannel(static_cast<std::size_t>(nAlpha), m_record.bounds, m_alphaPlane, m_storage[m_nColors])) {
            return false;
        }
    }
    // Colours use the storage slots from 0, transparency the slot after them (3 for RGB) and the
    // mask the last one, so no two channels share a buffer in any mode.
    if (m_mask.nChannel >= 0 && !LoadChannel(static_cast<std::size_t>(m_mask.nChannel), m_mask.rect, m_maskPlane,
                                             m_storage[kMaxColorChannels + 1])) {
        return false;
    }
    if (m_mask.bVector) {
        m_path = std::make_unique<CPathRaster>(m_record.vectorMask, m_stack.nWidth, m_stack.nHeight, m_area.nLeft,
                                               Width(m_area));
    }
    return true;
}

// The row is first filled with the outside value, then overwritten where plane and area overlap,
// so every early return leaves a complete row.
void CLayerPixels::ReadPlaneRow(const Plane& plane, std::int32_t y, float fOutside, float* pOut) const
{
    const std::int32_t nWidth = Width(m_area);
    std::fill(pOut, pOut + nWidth, fOutside);
    if (plane.pBytes == nullptr || y < plane.rect.nTop || y >= plane.rect.nBottom) {
        return;
    }
    const std::int32_t x0 = std::max(plane.rect.nLeft, m_area.nLeft);
    const std::int32_t x1 = std::min(plane.rect.nRight, m_area.nRight);
    if (x1 <= x0) {
        return;
    }
    // Counted in samples, in 64 bits because a large plane can exceed 32. With a plane 100 wide at
    // top 10, left 20 and an area starting at 50, row 12 begins at 2 * 100 + 30 = 230, which is
    // byte 460 at 16 bits.
    const std::int64_t nRowStart = (std::int64_t{y} - plane.rect.nTop) * Width(plane.rect) + (x0 - plane.rect.nLeft);
    // A plane that starts right of the area's left edge leaves the outside value in the columns
    // before it.
    float* out = pOut + (x0 - m_area.nLeft);
    const std::int32_t n = x1 - x0;
    if (m_nBytesPerSample == 2) {
        const std::uint8_t* p = plane.pBytes + 2 * nRowStart;
        for (std::int32_t i = 0; i < n; ++i) {
            out[i] = WideSampleValue(p + 2 * i);
        }
        return;
    }
    const std::uint8_t* p = plane.pBytes + nRowStart;
    for (std::int32_t i = 0; i < n; ++i) {
        out[i] = NarrowSampleValue(p + i);
    }
}

// Alpha is written in full by either branch before the masks are multiplied in.
void CLayerPixels::Row(std::int32_t y, float* const* pColor, float* pAlpha)
{
    if (m_fill) {
        m_fill->Row(y, m_area.nLeft, Width(m_area), pColor, pAlpha);
    } else {
        for (int c = 0; c < m_nColors; ++c) {
            ReadPlaneRow(m_colorPlanes[c], y, 0.0f, pColor[c]);
        }
        // The pointer is also null for a transparency channel with empty bounds; the branch below
        // then finds no overlap and the row stays transparent.
        if (m_alphaPlane.pBytes != nullptr) {
            ReadPlaneRow(m_alphaPlane, y, 0.0f, pAlpha);
        } else {
            // No transparency channel: opaque within the bounds.
            std::fill(pAlpha, pAlpha + Width(m_area), 0.0f);
            const LayerRect inside = Intersect(m_record.bounds, LayerRect{y, m_area.nLeft, y + 1, m_area.nRight});
            if (!IsEmpty(inside)) {
                std::fill(pAlpha + (inside.nLeft - m_area.nLeft), pAlpha + (inside.nRight - m_area.nLeft), 1.0f);
            }
        }
    }
    ApplyMasks(y, pAlpha);
}

// Both masks go through the same row buffer, so the pixel mask has to be multiplied in before the
// path overwrites it.
void CLayerPixels::ApplyMasks(std::int32_t y, float* pAlpha)
{
    const std::int32_t nWidth = Width(m_area);
    float* mask = m_row.Get();
    if (m_mask.nChannel >= 0) {
        // The default colour becomes the outside value, 255 giving 1 and 0 giving 0. Inversion
        // comes afterwards and so covers the outside too: alpha 0.5 under an inverted 0.25 becomes
        // 0.5 * 0.75 = 0.375.
        ReadPlaneRow(m_maskPlane, y, m_mask.mask.nDefaultColor / 255.0f, mask);
        for (std::int32_t i = 0; i < nWidth; ++i) {
            pAlpha[i] *= m_mask.mask.bInverted ? 1.0f - mask[i] : mask[i];
        }
    }
    if (m_path) {
        m_path->Row(y, mask);
        for (std::int32_t i = 0; i < nWidth; ++i) {
            pAlpha[i] *= m_record.vectorMask.bInverted ? 1.0f - mask[i] : mask[i];
        }
    }
}
