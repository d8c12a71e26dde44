// Draws a vector mask's paths with anti-aliasing, one row at a time from the
// top: the bezier knots are cut into straight edges, and each row's
// coverage is the even-odd filled area found on 16 lines through the row,
// exact across it. Path components (a subpath and the ones that continue
// it) combine by their operation: combine, subtract, intersect or exclude.
#pragma once

#include "compositor/LayerStack.h"

#include <cstdint>
#include <vector>

struct PathEdge {
    float fX0, fY0, fX1, fY1; // fY0 < fY1, in document pixels
};

// The edges of one path component, sorted by their top.
struct PathComponent {
    std::int16_t nOperation = PathOperation::kCombine;
    std::vector<PathEdge> edges;
};

// The bytes the edges of a mask take: what the drawing holds for it.
std::uint64_t PathEdgeBytes(const VectorMask& mask);

class CPathRaster {
public:
    // The mask of a document nWidth by nHeight; rows are asked for in
    // increasing order, each from nLeft for nCount pixels.
    CPathRaster(const VectorMask& mask, std::int32_t nWidth, std::int32_t nHeight, std::int32_t nLeft,
                std::int32_t nCount);

    // The mask's values 0..1 of row y into pValues (nCount of them).
    void Row(std::int32_t y, float* pValues);

private:
    struct Walker {
        std::size_t nNext = 0;           // first edge not yet active
        std::vector<std::size_t> active; // edges crossing the current line
    };
    void Coverage(const PathComponent& component, Walker& walker, std::int32_t y, float* pCoverage);

    std::vector<PathComponent> m_components;
    std::vector<Walker> m_walkers;
    bool m_bInitialFillAll;
    std::int32_t m_nLeft;
    std::int32_t m_nCount;
    std::vector<float> m_coverage;
    std::vector<float> m_steps;
    std::vector<float> m_crossings;
};
