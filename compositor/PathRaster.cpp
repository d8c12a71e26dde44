// The path rasteriser.
#include "compositor/PathRaster.h"

#include <algorithm>
#include <cmath>

namespace {

// A power of two, so 1/16 is exact in float and the whole-line amounts that Coverage adds to and
// takes from m_steps cancel without residue.
constexpr int kLinesPerRow = 16;
// PathEdgeBytes multiplies by this, so its count stays an upper bound only while PiecesOf never
// returns more.
constexpr int kMaxPiecesPerCurve = 64;
constexpr double kFixedOne = 16777216.0; // 24 fraction bits

struct Point {
    double fX, fY;
};

// Path coordinates are fractions of the document's size: nX 8388608 is 0.5, which in a document
// 200 wide is pixel 100.
Point ToPixels(const PathPoint& point, std::int32_t nWidth, std::int32_t nHeight)
{
    return Point{point.nX / kFixedOne * nWidth, point.nY / kFixedOne * nHeight};
}

// Pieces a curve is cut into: about one every two pixels of its control
// polygon, so that the cut stays well within a pixel of the curve.
int PiecesOf(const Point& p0, const Point& p1, const Point& p2, const Point& p3)
{
    const double length = std::hypot(p1.fX - p0.fX, p1.fY - p0.fY) + std::hypot(p2.fX - p1.fX, p2.fY - p1.fY) +
                          std::hypot(p3.fX - p2.fX, p3.fY - p2.fY);
    // The cap is taken before the cast below, because converting a NaN or an oversized double to
    // int is undefined. A length of 10 gives 5 pieces, and a length of 0 still gives 1.
    if (!(length < kMaxPiecesPerCurve * 2.0)) { // NaN too
        return kMaxPiecesPerCurve;
    }
    return std::max(1, static_cast<int>(std::ceil(length / 2.0)));
}

// Calls edge(from, to) for each straight piece of the subpath, closed.
template <typename EdgeFn>
void WalkSubpath(const VectorSubpath& subpath, std::int32_t nWidth, std::int32_t nHeight, EdgeFn edge)
{
    const std::size_t n = subpath.knots.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PathKnot& a = subpath.knots[i];
        // The modulo closes the outline: with 3 knots the last curve runs from knot 2 back to knot
        // 0. With no knots the loop body, and so the division by n, is never reached.
        const PathKnot& b = subpath.knots[(i + 1) % n];
        const Point p0 = ToPixels(a.anchor, nWidth, nHeight);
        const Point p1 = ToPixels(a.after, nWidth, nHeight);
        const Point p2 = ToPixels(b.before, nWidth, nHeight);
        const Point p3 = ToPixels(b.anchor, nWidth, nHeight);
        const int nPieces = PiecesOf(p0, p1, p2, p3);
        Point from = p0;
        for (int k = 1; k <= nPieces; ++k) {
            // The last k makes t exactly 1, so the curve ends on p3 itself, where the next one
            // starts. Even-odd filling needs this gapless outline.
            const double t = static_cast<double>(k) / nPieces;
            const double u = 1.0 - t;
            const Point to{u * u * u * p0.fX + 3 * u * u * t * p1.fX + 3 * u * t * t * p2.fX + t * t * t * p3.fX,
                           u * u * u * p0.fY + 3 * u * u * t * p1.fY + 3 * u * t * t * p2.fY + t * t * t * p3.fY};
            edge(from, to);
            from = to;
        }
    }
}

} // namespace

// A worst case from the knot count alone, with no curve cut: 3 knots count as 192 edges, however
// short their curves are.
std::uint64_t PathEdgeBytes(const VectorMask& mask)
{
    std::uint64_t nEdges = 0;
    for (const VectorSubpath& subpath : mask.subpaths) {
        nEdges += static_cast<std::uint64_t>(subpath.knots.size()) * kMaxPiecesPerCurve;
    }
    return nEdges * sizeof(PathEdge) * 2; // the edges and their active list
}

// Cuts the curves once, so that Row only walks sorted edges. nCount must not be negative, as it
// sizes the buffers; m_steps has one slot more, for spans that end at the right border.
CPathRaster::CPathRaster(const VectorMask& mask, std::int32_t nWidth, std::int32_t nHeight, std::int32_t nLeft,
                         std::int32_t nCount)
    : m_bInitialFillAll(mask.bInitialFillAll), m_nLeft(nLeft), m_nCount(nCount),
      m_coverage(static_cast<std::size_t>(nCount)), m_steps(static_cast<std::size_t>(nCount) + 1)
{
    for (const VectorSubpath& subpath : mask.subpaths) {
        // A kNone subpath joins the component before it, so their edges share one even-odd count
        // and an inner outline cuts a hole. A leading kNone has nothing to join and starts a
        // combining component.
        if (subpath.nOperation != PathOperation::kNone || m_components.empty()) {
            m_components.emplace_back();
            m_components.back().nOperation =
                subpath.nOperation == PathOperation::kNone ? PathOperation::kCombine : subpath.nOperation;
        }
        std::vector<PathEdge>& edges = m_components.back().edges;
        WalkSubpath(subpath, nWidth, nHeight, [&](const Point& from, const Point& to) {
            // A level edge has no single crossing with a scan line. One NaN or infinity among the
            // four coordinates makes their sum non-finite, so one test covers them.
            if (from.fY == to.fY || !std::isfinite(from.fY + to.fY + from.fX + to.fX)) {
                return;
            }
            const bool bDown = from.fY < to.fY;
            const Point& top = bDown ? from : to;
            const Point& bottom = bDown ? to : from;
            edges.push_back(PathEdge{static_cast<float>(top.fX), static_cast<float>(top.fY),
                                     static_cast<float>(bottom.fX), static_cast<float>(bottom.fY)});
        });
        // Coverage stops at the first edge that starts below its line, so the order must hold
        // again after each subpath added to the component.
        std::sort(edges.begin(), edges.end(), [](const PathEdge& a, const PathEdge& b) { return a.fY0 < b.fY0; });
    }
    m_walkers.resize(m_components.size());
}

// The walker only moves down: edges already passed are dropped for good, so y must not go back
// between calls.
void CPathRaster::Coverage(const PathComponent& component, Walker& walker, std::int32_t y, float* pCoverage)
{
    std::fill(pCoverage, pCoverage + m_nCount, 0.0f);
    std::fill(m_steps.begin(), m_steps.end(), 0.0f);
    const float weight = 1.0f / kLinesPerRow;
    const float width = static_cast<float>(m_nCount);
    for (int line = 0; line < kLinesPerRow; ++line) {
        // Lines sit at the middle of their sixteenth: row 10 is sampled from 10.03125 to 10.96875.
        const float lineY = static_cast<float>(y) + (line + 0.5f) * weight;
        while (walker.nNext < component.edges.size() && component.edges[walker.nNext].fY0 <= lineY) {
            walker.active.push_back(walker.nNext++);
        }
        m_crossings.clear();
        // An edge counts from fY0 up to but not including fY1, so a corner lying on the line is
        // not counted twice where the outline passes through it. It also keeps the divisor below
        // above zero.
        std::erase_if(walker.active, [&](std::size_t i) { return component.edges[i].fY1 <= lineY; });
        for (std::size_t i : walker.active) {
            const PathEdge& e = component.edges[i];
            if (e.fY0 <= lineY) {
                const float t = (lineY - e.fY0) / (e.fY1 - e.fY0);
                m_crossings.push_back(e.fX0 + t * (e.fX1 - e.fX0) - static_cast<float>(m_nLeft));
            }
        }
        std::sort(m_crossings.begin(), m_crossings.end());
        for (std::size_t i = 0; i + 1 < m_crossings.size(); i += 2) {
            // Clamping keeps the visible part of a span; one wholly outside the window shrinks to
            // nothing and is skipped. After that ia is a valid pixel, while ib may equal m_nCount.
            const float a = std::clamp(m_crossings[i], 0.0f, width);
            const float b = std::clamp(m_crossings[i + 1], 0.0f, width);
            if (b <= a) {
                continue;
            }
            const auto ia = static_cast<std::int32_t>(a);
            const auto ib = static_cast<std::int32_t>(b);
            if (ia == ib) {
                pCoverage[ia] += (b - a) * weight;
                continue;
            }
            pCoverage[ia] += (static_cast<float>(ia + 1) - a) * weight;
            // Full pixels are noted as a rise and a fall rather than filled one by one. A span
            // from 1.25 to 4.5 gives pixel 1 0.75 of a line and pixel 4 0.5; the steps at 2 and 4
            // give pixels 2 and 3 a whole line.
            m_steps[static_cast<std::size_t>(ia) + 1] += weight;
            m_steps[static_cast<std::size_t>(ib)] -= weight;
            if (ib < m_nCount) {
                pCoverage[ib] += (b - static_cast<float>(ib)) * weight;
            }
        }
    }
    float run = 0.0f;
    for (std::int32_t x = 0; x < m_nCount; ++x) {
        run += m_steps[static_cast<std::size_t>(x)];
        pCoverage[x] = std::clamp(pCoverage[x] + run, 0.0f, 1.0f);
    }
}

// Components apply in order, each to the result of those before it; with no components the row is
// just the initial fill.
void CPathRaster::Row(std::int32_t y, float* pValues)
{
    std::fill(pValues, pValues + m_nCount, m_bInitialFillAll ? 1.0f : 0.0f);
    for (std::size_t k = 0; k < m_components.size(); ++k) {
        const PathComponent& component = m_components[k];
        Coverage(component, m_walkers[k], y, m_coverage.data());
        // A first component that subtracts or intersects works on the whole
        // picture when nothing says the picture starts filled.
        if (k == 0 && !m_bInitialFillAll &&
            (component.nOperation == PathOperation::kSubtract || component.nOperation == PathOperation::kIntersect)) {
            std::fill(pValues, pValues + m_nCount, 1.0f);
        }
        for (std::int32_t x = 0; x < m_nCount; ++x) {
            const float v = pValues[x];
            const float c = m_coverage[static_cast<std::size_t>(x)];
            // With v and c in 0..1 each formula stays in 0..1. For 0.5 and 0.5, exclude gives 0.5,
            // subtract and intersect 0.25, and the default 0.75, which also takes any operation
            // not named here.
            switch (component.nOperation) {
            case PathOperation::kExclude: pValues[x] = v + c - 2.0f * v * c; break;
            case PathOperation::kSubtract: pValues[x] = v * (1.0f - c); break;
            case PathOperation::kIntersect: pValues[x] = v * c; break;
            default: pValues[x] = v + c - v * c; break;
            }
        }
    }
}
