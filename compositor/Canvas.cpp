// Rectangles, the memory tracker and the canvas.
#include "compositor/Canvas.h"

#include <algorithm>

bool IsEmpty(const LayerRect& rect)
{
    return rect.nBottom <= rect.nTop || rect.nRight <= rect.nLeft;
}

LayerRect Intersect(const LayerRect& a, const LayerRect& b)
{
    LayerRect result{std::max(a.nTop, b.nTop), std::max(a.nLeft, b.nLeft), std::min(a.nBottom, b.nBottom),
                     std::min(a.nRight, b.nRight)};
    return IsEmpty(result) ? LayerRect{} : result;
}

LayerRect Unite(const LayerRect& a, const LayerRect& b)
{
    if (IsEmpty(a)) {
        return IsEmpty(b) ? LayerRect{} : b;
    }
    if (IsEmpty(b)) {
        return a;
    }
    return LayerRect{std::min(a.nTop, b.nTop), std::min(a.nLeft, b.nLeft), std::max(a.nBottom, b.nBottom),
                     std::max(a.nRight, b.nRight)};
}

std::int64_t Area(const LayerRect& rect)
{
    if (IsEmpty(rect)) {
        return 0;
    }
    // Each side is below 2^32, so the product fits 64 unsigned bits.
    const auto nHeight = static_cast<std::uint64_t>(static_cast<std::int64_t>(rect.nBottom) - rect.nTop);
    const auto nWidth = static_cast<std::uint64_t>(static_cast<std::int64_t>(rect.nRight) - rect.nLeft);
    return static_cast<std::int64_t>(std::min<std::uint64_t>(nHeight * nWidth, kMaxArea));
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

void CMemoryTracker::Take(std::uint64_t nBytes)
{
    m_nHeld += nBytes;
    m_nPeak = std::max(m_nPeak, m_nHeld);
}

void CMemoryTracker::Give(std::uint64_t nBytes)
{
    m_nHeld -= std::min(m_nHeld, nBytes);
}

std::uint64_t CCanvas::Bytes(const LayerRect& rect, int nColors)
{
    return SaturatingMultiply(static_cast<std::uint64_t>(Area(rect)),
                              static_cast<std::uint64_t>(nColors + 1) * sizeof(float));
}

CCanvas::CCanvas(CMemoryTracker& tracker, const LayerRect& rect, int nColors)
    : m_rect(rect), m_nColors(nColors), m_nPlaneSize(Area(rect))
{
    m_values.Allocate(tracker, static_cast<std::uint64_t>(m_nPlaneSize) * static_cast<std::uint64_t>(nColors + 1));
}

float* CCanvas::Plane(int nPlane, std::int32_t y) const
{
    const std::int64_t nRow = static_cast<std::int64_t>(y) - m_rect.nTop;
    return m_values.Get() + nPlane * m_nPlaneSize + nRow * Width(m_rect);
}
