// The pixels of fill layers: a solid colour, a gradient (linear, radial,
// angle, reflected, diamond) or a tiled pattern, as colour values 0..1 of
// the document's channels (CMYK as stored, 1 being no ink) and an alpha.
#pragma once

#include "compositor/LayerStack.h"

#include <cstdint>
#include <vector>

// A descriptor colour in the document's channels; the conversions between
// spaces are the plain device formulas (no colour profiles).
void ToDocumentColor(const FillColor& color, std::int16_t nColorMode, float* pChannels);

// Colour channels of a mode: gray 1, RGB 3, CMYK 4; 0 for any other mode.
int ColorChannelsOf(std::int16_t nColorMode);

class CFillSource {
public:
    // The fill of record, drawn over the document (or over the layer's
    // bounds, where the gradient is aligned with the layer).
    CFillSource(const LayerStack& stack, const LayerRecord& record);

    // Row y from x0, n pixels: colours into pColor planes, the fill's own
    // alpha into pAlpha.
    void Row(std::int32_t y, std::int32_t x0, std::int32_t n, float* const* pColor, float* pAlpha) const;

private:
    void GradientRow(std::int32_t y, std::int32_t x0, std::int32_t n, float* const* pColor, float* pAlpha) const;
    void PatternRow(std::int32_t y, std::int32_t x0, std::int32_t n, float* const* pColor, float* pAlpha) const;
    float GradientPosition(double x, double y) const;
    void BuildGradientTable(const GradientFill& gradient);

    const LayerRecord& m_record;
    int m_nColors;
    int m_nKind;
    float m_fSolid[4] = {0, 0, 0, 0};
    // The gradient: its centre, direction and length in pixels, and colours
    // with opacity at kGradientSteps positions along it.
    double m_fCenterX = 0, m_fCenterY = 0, m_fDirX = 1, m_fDirY = 0, m_fLength = 1, m_fAngle = 0;
    std::vector<float> m_table; // per step: the colours, then the opacity
    bool m_bPatternUsable = false;
    std::int16_t m_nColorMode;
};
