// A canvas: a rectangle of the document as colour planes and an alpha plane,
// not premultiplied, transparent at first, kept as samples of the
// document's depth as the editors keep them; the drawing reads its rows into
// 0..1 values and writes them back. The composite is
// one; a group drawn on its own and a layer with layers clipped to it get
// one of their own rectangle. The memory tracker counts what the drawing
// holds, so that the peak can be compared with what was asked for.
#pragma once

#include "compositor/LayerStack.h"

#include <cstdint>
#include <memory>
#include <vector>

// Rectangles.
bool IsEmpty(const LayerRect& rect);
LayerRect Intersect(const LayerRect& a, const LayerRect& b);
LayerRect Unite(const LayerRect& a, const LayerRect& b); // an empty one counts as nothing
// 0 when empty; at most kMaxArea, so that sums of areas stay exact enough
// to be refused by any budget.
constexpr std::int64_t kMaxArea = std::int64_t{1} << 62;
std::int64_t Area(const LayerRect& rect);

// Byte counts that stop at the largest value instead of wrapping.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b);
std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b);
inline std::int32_t Width(const LayerRect& rect)
{
    return rect.nRight - rect.nLeft;
}
inline std::int32_t Height(const LayerRect& rect)
{
    return rect.nBottom - rect.nTop;
}

class CMemoryTracker {
public:
    void Take(std::uint64_t nBytes);
    void Give(std::uint64_t nBytes);
    std::uint64_t Peak() const { return m_nPeak; }

private:
    std::uint64_t m_nHeld = 0;
    std::uint64_t m_nPeak = 0;
};

// An allocation counted by a tracker while it lives.
template <typename T> class CTrackedArray {
public:
    CTrackedArray() = default;
    CTrackedArray(CMemoryTracker& tracker, std::uint64_t nCount) { Allocate(tracker, nCount); }
    ~CTrackedArray() { Release(); }
    CTrackedArray(const CTrackedArray&) = delete;
    CTrackedArray& operator=(const CTrackedArray&) = delete;

    // Zero-filled unless the caller writes every value itself. Throws
    // std::bad_alloc when the memory cannot be had.
    void Allocate(CMemoryTracker& tracker, std::uint64_t nCount, bool bZero = true)
    {
        Release();
        m_values.reset(bZero ? new T[nCount]() : new T[nCount]);
        m_pTracker = &tracker;
        m_nBytes = nCount * sizeof(T);
        tracker.Take(m_nBytes);
    }
    void Release()
    {
        if (m_pTracker != nullptr) {
            m_pTracker->Give(m_nBytes);
        }
        m_values.reset();
        m_pTracker = nullptr;
        m_nBytes = 0;
    }
    T* Get() const { return m_values.get(); }

private:
    std::unique_ptr<T[]> m_values;
    CMemoryTracker* m_pTracker = nullptr;
    std::uint64_t m_nBytes = 0;
};

class CCanvas {
public:
    static std::uint64_t Bytes(const LayerRect& rect, int nColors, int nDepth);

    // nDepth 8 or 16: the canvas keeps its values as samples of that depth.
    CCanvas(CMemoryTracker& tracker, const LayerRect& rect, int nColors, int nDepth);

    const LayerRect& Rect() const { return m_rect; }
    int Colors() const { return m_nColors; }
    // Plane nPlane (0.. colour, Colors() the alpha) of document row y, n
    // values from document column x, as 0..1 into pOut.
    void Read(int nPlane, std::int32_t y, std::int32_t x, std::int32_t n, float* pOut) const;
    // The same values back, rounded to the canvas's samples.
    void Write(int nPlane, std::int32_t y, std::int32_t x, std::int32_t n, const float* pIn);

private:
    std::int64_t Offset(int nPlane, std::int32_t y, std::int32_t x) const;

    LayerRect m_rect;
    int m_nColors;
    bool m_bWide;
    std::int64_t m_nPlaneSize;
    CTrackedArray<std::uint8_t> m_narrow;
    CTrackedArray<std::uint16_t> m_wide;
};
