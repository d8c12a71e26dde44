// Rectangles, the memory tracker and the canvas.
#include "compositor/Canvas.h"

#include <algorithm>

// Does the rectangle arithmetic, the byte counting and the sample conversion that canvases rest
// on. Rectangles are half-open, bottom and right lying just outside, and an intersection or union
// without pixels comes out as all zeros. A canvas is one array of equal planes, the alpha last, in
// 8 or 16 bit samples. Reading and writing both find their place through Offset, then convert
// between samples and 0..1 floats.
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
    // The cap also keeps the cast from turning a product of 2^63 or more into a negative area.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(nHeight * nWidth, kMaxArea));
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b)
{
    // Dividing the limit instead of multiplying first finds the overflow before it happens; the
    // zero test keeps the division defined.
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

void CMemoryTracker::Take(std::uint64_t nBytes)
{
    m_nHeld += nBytes;
    m_nPeak = std::max(m_nPeak, m_nHeld);
}

void CMemoryTracker::Give(std::uint64_t nBytes)
{
    // Giving back more than is held stops at 0, where a plain subtraction would wrap to a huge
    // count.
    m_nHeld -= std::min(m_nHeld, nBytes);
}

namespace {

// v within 0..1; NaN, which no formula should give, as 0.
float Unit(float v)
{
    // A NaN fails the first comparison and so ends at 0; testing v < 0 first would let it through.
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

} // namespace

std::uint64_t CCanvas::Bytes(const LayerRect& rect, int nColors, int nDepth)
{
    const std::uint64_t nSample = nDepth == 16 ? 2 : 1;
    return SaturatingMultiply(static_cast<std::uint64_t>(Area(rect)),
                              static_cast<std::uint64_t>(nColors + 1) * nSample);
}

CCanvas::CCanvas(CMemoryTracker& tracker, const LayerRect& rect, int nColors, int nDepth)
    : m_rect(rect), m_nColors(nColors), m_bWide(nDepth == 16), m_nPlaneSize(Area(rect))
{
    // A count that saturates makes the allocation throw instead of yielding a small array.
    const std::uint64_t nCount =
        SaturatingMultiply(static_cast<std::uint64_t>(m_nPlaneSize), static_cast<std::uint64_t>(nColors + 1));
    if (m_bWide) {
        m_wide.Allocate(tracker, nCount);
    } else {
        m_narrow.Allocate(tracker, nCount);
    }
}

std::int64_t CCanvas::Offset(int nPlane, std::int32_t y, std::int32_t x) const
{
    const std::int64_t nRow = static_cast<std::int64_t>(y) - m_rect.nTop;
    // With top 10, left 20 and width 100, row 12 and column 25 of plane 1 lie 2 * 100 + 5 = 205
    // samples into that plane. Nothing is checked here: the caller keeps rows and columns inside
    // the rectangle.
    return nPlane * m_nPlaneSize + nRow * Width(m_rect) + (static_cast<std::int64_t>(x) - m_rect.nLeft);
}

void CCanvas::Read(int nPlane, std::int32_t y, std::int32_t x, std::int32_t n, float* pOut) const
{
    const std::int64_t nAt = Offset(nPlane, y, x);
    if (m_bWide) {
        const std::uint16_t* p = m_wide.Get() + nAt;
        for (std::int32_t i = 0; i < n; ++i) {
            pOut[i] = static_cast<float>(p[i]) * (1.0f / 65535.0f);
        }
        return;
    }
    const std::uint8_t* p = m_narrow.Get() + nAt;
    for (std::int32_t i = 0; i < n; ++i) {
        pOut[i] = static_cast<float>(p[i]) * (1.0f / 255.0f);
    }
}

void CCanvas::Write(int nPlane, std::int32_t y, std::int32_t x, std::int32_t n, const float* pIn)
{
    const std::int64_t nAt = Offset(nPlane, y, x);
    if (m_bWide) {
        std::uint16_t* p = m_wide.Get() + nAt;
        for (std::int32_t i = 0; i < n; ++i) {
            p[i] = static_cast<std::uint16_t>(Unit(pIn[i]) * 65535.0f + 0.5f);
        }
        return;
    }
    std::uint8_t* p = m_narrow.Get() + nAt;
    for (std::int32_t i = 0; i < n; ++i) {
        // Adding a half before the cast rounds to the nearest sample: 0.5 gives 127.5 + 0.5 = 128.
        // A sample read and written back unchanged keeps its value.
        p[i] = static_cast<std::uint8_t>(Unit(pIn[i]) * 255.0f + 0.5f);
    }
}
