// The drawing of fill layers from their records: colours turned into the
// document's channels, gradients through a table of steps, patterns tiled.
#include "compositor/FillDrawing.h"

#include "compositor/StoredSamples.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Turns a fill record into rows of colour and alpha in the document's channels. The constructor
// does what is the same for all pixels: it converts the solid colour, places the gradient and
// builds its table, or checks the pattern's planes. Row then picks the kind and fills the caller's
// arrays from that state without changing it, so rows can be asked for in any order. CMYK channels
// hold 1 minus the ink, so 1 is bare paper.
constexpr int kGradientSteps = 1024;
constexpr double kStopRange = 4096.0; // stop locations run 0..4096

double Clamp01(double v)
{
    // Infinities become 0 along with NaN: std::clamp alone would turn plus infinity into 1 and
    // pass a NaN on.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

void HsbToRgb(double h, double s, double v, double* rgb)
{
    // std::fmod keeps the sign of its argument, so a turn is added and the remainder taken again:
    // -30 becomes 330, then 5.5 sixths of the circle.
    h = std::isfinite(h) ? std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 60.0 : 0.0;
    // The limit keeps the index inside the table should the division round up to 6.
    const int sector = std::min(5, static_cast<int>(h));
    const double f = h - sector;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // One row for each sixth of the hue circle. Hue 90 at full saturation and value gives sector 1
    // and f 0.5, so {q, v, p} is 0.5, 1, 0.
    const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    std::copy(table[sector], table[sector] + 3, rgb);
}

double LabCurve(double t)
{
    // The inverse of the Lab curve: a cube, with a straight line for dark values. Both pieces give
    // (6/29)^3 at t = 6/29, so there is no jump.
    return t > 6.0 / 29.0 ? t * t * t : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0);
}

double SrgbGamma(double v)
{
    // Colours outside sRGB can arrive negative; they take the linear branch, so std::pow gets no
    // negative base.
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// CIE Lab (D50) to sRGB, through the Bradford-adapted matrix.
void LabToRgb(double L, double a, double b, double* rgb)
{
    // L 100 with a and b 0 gives fy 1, so X, Y and Z are the white point and all three results
    // come out close to 1.
    const double fy = (L + 16.0) / 116.0;
    const double X = 0.9642 * LabCurve(fy + a / 500.0);
    const double Y = LabCurve(fy);
    const double Z = 0.8249 * LabCurve(fy - b / 200.0);
    rgb[0] = SrgbGamma(3.1338561 * X - 1.6168667 * Y - 0.4906146 * Z);
    rgb[1] = SrgbGamma(-0.9787684 * X + 1.9161415 * Y + 0.0334540 * Z);
    rgb[2] = SrgbGamma(0.0719453 * X - 0.2289914 * Y + 1.4052427 * Z);
}

// Any descriptor colour as red, green, blue 0..1, with the inks kept for a
// CMYK document.
void ToRgb(const FillColor& color, double* rgb)
{
    const auto& v = color.values;
    switch (color.nSpace) {
    case FillColorSpace::kHsb: HsbToRgb(v[0], v[1] / 100.0, v[2] / 100.0, rgb); break;
    case FillColorSpace::kCmyk:
        for (int i = 0; i < 3; ++i) {
            // Inks are percentages, and black darkens what the others leave: cyan 100 with black
            // 50 gives 0, 0.5, 0.5.
            rgb[i] = (1.0 - v[i] / 100.0) * (1.0 - v[3] / 100.0);
        }
        break;
    case FillColorSpace::kLab: LabToRgb(v[0], v[1], v[2], rgb); break;
    // The gray value counts as ink, so 0 is white and 25 gives 0.75.
    case FillColorSpace::kGrayscale: rgb[0] = rgb[1] = rgb[2] = 1.0 - v[0] / 100.0; break;
    default:
        for (int i = 0; i < 3; ++i) {
            rgb[i] = v[i] / 255.0;
        }
        break;
    }
    for (int i = 0; i < 3; ++i) {
        // Needed after the switch because Lab can give colours outside sRGB and the stored values
        // can be out of range.
        rgb[i] = Clamp01(rgb[i]);
    }
}

float PatternSample(const std::vector<std::uint8_t>& plane, std::int64_t nIndex, std::int16_t nDepth)
{
    if (nDepth == 16) {
        // The index counts samples, not bytes, and a 16 bit sample takes two bytes.
        return WideSampleValue(plane.data() + 2 * nIndex);
    }
    return NarrowSampleValue(plane.data() + nIndex);
}

} // namespace

int ColorChannelsOf(std::int16_t nColorMode)
{
    switch (nColorMode) {
    case DocumentMode::kGrayscale: return 1;
    case DocumentMode::kRgb: return 3;
    case DocumentMode::kCmyk: return 4;
    // 0 marks a mode that is not drawn; CompositeLayersReporting refuses the document on it.
    default: return 0;
    }
}

void ToDocumentColor(const FillColor& color, std::int16_t nColorMode, float* pChannels)
{
    double rgb[3];
    ToRgb(color, rgb);
    if (nColorMode == DocumentMode::kGrayscale) {
        const bool bGray = color.nSpace == FillColorSpace::kGrayscale;
        pChannels[0] = static_cast<float>(bGray ? rgb[0] : 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]);
    } else if (nColorMode == DocumentMode::kCmyk) {
        if (color.nSpace == FillColorSpace::kCmyk) {
            for (int i = 0; i < 4; ++i) {
                // The inks are taken straight from the record. Going through rgb would lose how
                // the colour was split between black and the other three.
                pChannels[i] = static_cast<float>(1.0 - Clamp01(color.values[i] / 100.0));
            }
            return;
        }
        // Black takes the share common to all three inks. For rgb 0.8, 0.4, 0.2 it is 0.2, the
        // inks are 0, 0.5 and 0.75, and the channels 1, 0.5, 0.25 and 0.8.
        const double k = 1.0 - std::max({rgb[0], rgb[1], rgb[2]});
        for (int i = 0; i < 3; ++i) {
            // Pure black has k = 1, where the division would be 0 by 0; it is drawn with black ink
            // alone.
            const double ink = k < 1.0 ? (1.0 - rgb[i] - k) / (1.0 - k) : 0.0;
            pChannels[i] = static_cast<float>(1.0 - Clamp01(ink));
        }
        pChannels[3] = static_cast<float>(1.0 - k);
    } else {
        for (int i = 0; i < 3; ++i) {
            pChannels[i] = static_cast<float>(rgb[i]);
        }
    }
}

CFillSource::CFillSource(const LayerStack& stack, const LayerRecord& record)
    : m_record(record), m_nColors(ColorChannelsOf(stack.nColorMode)), m_nKind(record.nFillKind),
      m_nColorMode(stack.nColorMode)
{
    if (m_nKind == FillKind::kSolid) {
        ToDocumentColor(record.solidColor, stack.nColorMode, m_fSolid);
    } else if (m_nKind == FillKind::kGradient) {
        const GradientFill& gradient = record.gradient;
        LayerRect box{0, 0, stack.nHeight, stack.nWidth};
        // Layer bounds that are empty leave the whole document as the box.
        if (gradient.bAlignWithLayer && record.bounds.nBottom > record.bounds.nTop &&
            record.bounds.nRight > record.bounds.nLeft) {
            box = record.bounds;
        }
        const double width = static_cast<double>(box.nRight) - box.nLeft;
        const double height = static_cast<double>(box.nBottom) - box.nTop;
        // Offsets are percentages of the box: one 200 wide from column 0 with offset 10 has its
        // centre at 100 + 20 = 120.
        m_fCenterX = box.nLeft + width / 2.0 + gradient.fOffsetX / 100.0 * width;
        m_fCenterY = box.nTop + height / 2.0 + gradient.fOffsetY / 100.0 * height;
        m_fAngle = std::isfinite(gradient.fAngle) ? gradient.fAngle * std::numbers::pi / 180.0 : 0.0;
        m_fDirX = std::cos(m_fAngle);
        m_fDirY = -std::sin(m_fAngle); // rows run down
        const double scale = std::isfinite(gradient.fScale) && gradient.fScale > 0 ? gradient.fScale / 100.0 : 1.0;
        // A linear gradient spans the box along its direction; the others
        // reach from the centre to the box's edge.
        const double span = std::fabs(width * m_fDirX) + std::fabs(height * m_fDirY);
        // The lower limit keeps GradientPosition from dividing by 0. A box of 400 by 300 has a
        // span of 400 at angle 0 and 300 at 90 degrees.
        m_fLength = std::max(1e-6, span * scale);
        if (gradient.nType == GradientType::kRadial || gradient.nType == GradientType::kReflected ||
            gradient.nType == GradientType::kDiamond) {
            // These types measure from the centre outwards, so position 1 is reached after half
            // the span.
            m_fLength = std::max(1e-6, span * scale / 2.0);
        }
        BuildGradientTable(gradient);
    } else if (m_nKind == FillKind::kPattern) {
        const PatternFill& pattern = record.pattern;
        const std::int64_t nBytes =
            static_cast<std::int64_t>(pattern.nWidth) * pattern.nHeight * (pattern.nDepth == 16 ? 2 : 1);
        // PatternRow indexes the planes without checks, so their number and exact sizes are
        // settled here.
        m_bPatternUsable =
            pattern.bHasPixels && pattern.nWidth > 0 && pattern.nHeight > 0 &&
            (pattern.nDepth == 8 || pattern.nDepth == 16) &&
            pattern.colorPlanes.size() >= static_cast<std::size_t>(m_nColors) &&
            (pattern.alphaPlane.empty() || static_cast<std::int64_t>(pattern.alphaPlane.size()) == nBytes);
        // The flag in the condition ends the loop at the first plane of a wrong size, and keeps it
        // from running when there are too few planes.
        for (int c = 0; c < m_nColors && m_bPatternUsable; ++c) {
            m_bPatternUsable =
                static_cast<std::int64_t>(pattern.colorPlanes[static_cast<std::size_t>(c)].size()) == nBytes;
        }
    }
}

namespace {

// Where position t (0..4096) falls between two stops, 0..1, with the
// midpoint moving the half-way point.
double Between(double t, double from, double to, double midpoint)
{
    if (!(to > from)) {
        return t < from ? 0.0 : 1.0;
    }
    const double u = Clamp01((t - from) / (to - from));
    // Holding the midpoint within 0.01..0.99 keeps both divisors below above 0.
    const double m = std::clamp(std::isfinite(midpoint) ? midpoint / 100.0 : 0.5, 0.01, 0.99);
    // With midpoint 25, a quarter of the way gives 0.5, and 0.625 gives 0.5 + 0.5 * 0.375 / 0.75 =
    // 0.75.
    return u < m ? 0.5 * u / m : 0.5 + 0.5 * (u - m) / (1.0 - m);
}

// The pair of stops around t and the share of the upper one.
template <typename Stop>
void Around(const std::vector<Stop>& stops, double t, std::size_t& a, std::size_t& b, double& w)
{
    a = b = 0;
    w = 0.0;
    // Before the first stop its value holds, and after the last one that of the last. The list
    // must not be empty and must be sorted by location.
    if (t <= stops.front().nLocation) {
        return;
    }
    a = b = stops.size() - 1;
    if (t >= stops.back().nLocation) {
        return;
    }
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        // The first stop beyond t is the upper one. With stops at 0, 2048, 2048 and 4096, t just
        // below 2048 lies in the first pair and t = 2048 in the last, which makes a hard edge.
        if (t < stops[i + 1].nLocation) {
            a = i;
            b = i + 1;
            w = Between(t, stops[i].nLocation, stops[i + 1].nLocation, stops[i].nMidpoint);
            return;
        }
    }
}

} // namespace

void CFillSource::BuildGradientTable(const GradientFill& gradient)
{
    auto colors = gradient.colorStops;
    auto opacities = gradient.opacityStops;
    auto byLocation = [](const auto& x, const auto& y) { return x.nLocation < y.nLocation; };
    // Copies are sorted, so the record keeps its order. The sort is stable because the order of
    // stops at one location decides which colour lies on which side of a hard edge.
    std::stable_sort(colors.begin(), colors.end(), byLocation);
    std::stable_sort(opacities.begin(), opacities.end(), byLocation);
    const int nStride = m_nColors + 1;
    // Each entry holds the colour channels and then the opacity.
    m_table.assign(static_cast<std::size_t>(kGradientSteps * nStride), 0.0f);
    if (colors.empty()) {
        return; // nothing to draw: every opacity stays 0
    }
    std::vector<float> stopColors(colors.size() * 4);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        ToDocumentColor(colors[i].color, m_nColorMode, &stopColors[i * 4]);
    }
    for (int step = 0; step < kGradientSteps; ++step) {
        // Dividing by one less than the number of steps puts the first and last entries exactly on
        // 0 and 1.
        double t = static_cast<double>(step) / (kGradientSteps - 1);
        if (gradient.bReverse) {
            t = 1.0 - t;
        }
        t *= kStopRange;
        float* out = &m_table[static_cast<std::size_t>(step * nStride)];
        std::size_t a, b;
        double w;
        Around(colors, t, a, b, w);
        for (int c = 0; c < m_nColors; ++c) {
            // Stops are mixed in the document's channels, after conversion, not in the colour
            // space they were given in.
            out[c] = static_cast<float>(stopColors[a * 4 + c] * (1.0 - w) + stopColors[b * 4 + c] * w);
        }
        double opacity = 100.0;
        if (!opacities.empty()) {
            // The opacity stops have their own locations, so this overwrites a, b and w; the
            // colours have to be finished by now.
            Around(opacities, t, a, b, w);
            opacity = opacities[a].fOpacity * (1.0 - w) + opacities[b].fOpacity * w;
        }
        out[m_nColors] = static_cast<float>(Clamp01(opacity / 100.0));
    }
}

float CFillSource::GradientPosition(double x, double y) const
{
    const double dx = x - m_fCenterX;
    const double dy = y - m_fCenterY;
    // The distance from the centre along the gradient's direction, negative on the near side.
    // Results can fall outside 0..1; GradientRow clamps them.
    const double along = dx * m_fDirX + dy * m_fDirY;
    switch (m_record.gradient.nType) {
    case GradientType::kRadial: return static_cast<float>(std::hypot(dx, dy) / m_fLength);
    case GradientType::kAngle: {
        // Swept counter-clockwise from the gradient's angle.
        double turn = std::atan2(-dy, dx) - m_fAngle;
        // The difference of two angles can lie outside one turn, and std::fmod keeps its sign, so
        // a negative rest gets a turn added.
        turn = std::fmod(turn, 2.0 * std::numbers::pi);
        if (turn < 0) {
            turn += 2.0 * std::numbers::pi;
        }
        // The position falls as the sweep goes on: at angle 0 a pixel straight above the centre is
        // a quarter turn on and gets 0.75.
        return static_cast<float>(1.0 - turn / (2.0 * std::numbers::pi));
    }
    case GradientType::kReflected: return static_cast<float>(std::fabs(along) / m_fLength);
    case GradientType::kDiamond: {
        // The distance at right angles to the direction. Points with the same sum of both
        // distances form a diamond.
        const double across = -dx * m_fDirY + dy * m_fDirX;
        return static_cast<float>((std::fabs(along) + std::fabs(across)) / m_fLength);
    }
    // The centre is position 0.5: with length 400 at angle 0, 200 pixels to its left gives 0 and
    // 200 to its right gives 1.
    default: return static_cast<float>(along / m_fLength + 0.5);
    }
}

void CFillSource::GradientRow(std::int32_t y, std::int32_t x0, std::int32_t n, float* const* pColor,
                              float* pAlpha) const
{
    const int nStride = m_nColors + 1;
    for (std::int32_t i = 0; i < n; ++i) {
        // The halves measure from the middle of the pixel.
        const float t = GradientPosition(x0 + i + 0.5, y + 0.5);
        // Beyond its ends the gradient keeps its end colours. A NaN must not reach the cast to an
        // index.
        const float clamped = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
        // Takes the nearest entry: 0.5 * 1023 + 0.5 = 512, and position 1 gives 1023, the last.
        const auto step = static_cast<std::size_t>(clamped * (kGradientSteps - 1) + 0.5f);
        const float* entry = &m_table[step * static_cast<std::size_t>(nStride)];
        for (int c = 0; c < m_nColors; ++c) {
            pColor[c][i] = entry[c];
        }
        pAlpha[i] = entry[m_nColors];
    }
}

void CFillSource::PatternRow(std::int32_t y, std::int32_t x0, std::int32_t n, float* const* pColor, float* pAlpha) const
{
    const PatternFill& pattern = m_record.pattern;
    // Scales of 1 to 1000 percent are what an editor offers.
    const double scale = std::isfinite(pattern.scale) ? std::clamp(pattern.scale, 1.0, 1000.0) / 100.0 : 1.0;
    const double phaseX = std::isfinite(pattern.phaseX) ? pattern.phaseX : 0.0;
    const double phaseY = std::isfinite(pattern.phaseY) ? pattern.phaseY : 0.0;
    auto wrap = [](double v, std::int32_t size) {
        if (!std::isfinite(v)) {
            return std::int64_t{0};
        }
        const double cell = std::floor(std::fmod(v, static_cast<double>(size)));
        // A negative remainder counts from the far edge: -0.5 in a tile of 8 floors to -1 and
        // becomes 7, so tiling runs on unbroken to the left of and above the phase.
        const auto i = static_cast<std::int64_t>(cell < 0 ? cell + size : cell);
        return std::clamp<std::int64_t>(i, 0, size - 1);
    };
    // The row is the same for the whole call. Pixels are picked, not interpolated: at 200 percent
    // with phase 0, y = 5 gives 2.5 and so row 2.
    const std::int64_t row = wrap((y - phaseY) / scale, pattern.nHeight);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int64_t index = row * pattern.nWidth + wrap((x0 + i - phaseX) / scale, pattern.nWidth);
        for (int c = 0; c < m_nColors; ++c) {
            pColor[c][i] = PatternSample(pattern.colorPlanes[static_cast<std::size_t>(c)], index, pattern.nDepth);
        }
        // A pattern without an alpha plane is opaque.
        pAlpha[i] = pattern.alphaPlane.empty() ? 1.0f : PatternSample(pattern.alphaPlane, index, pattern.nDepth);
    }
}

void CFillSource::Row(std::int32_t y, std::int32_t x0, std::int32_t n, float* const* pColor, float* pAlpha) const
{
    // Each case writes n values to each colour row and to the alpha, so nothing from an earlier
    // row stays in the caller's buffers.
    switch (m_nKind) {
    case FillKind::kSolid:
        for (int c = 0; c < m_nColors; ++c) {
            std::fill(pColor[c], pColor[c] + n, m_fSolid[c]);
        }
        std::fill(pAlpha, pAlpha + n, 1.0f);
        break;
    case FillKind::kGradient: GradientRow(y, x0, n, pColor, pAlpha); break;
    case FillKind::kPattern:
        if (m_bPatternUsable) {
            PatternRow(y, x0, n, pColor, pAlpha);
            break;
        }
        [[fallthrough]];
    default:
        // A pattern whose pixels the file does not hold draws nothing.
        for (int c = 0; c < m_nColors; ++c) {
            std::fill(pColor[c], pColor[c] + n, 0.0f);
        }
        std::fill(pAlpha, pAlpha + n, 0.0f);
        break;
    }
}
