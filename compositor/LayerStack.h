// What the compositor draws from: a document's layers in file order (the
// bottom layer first) as plain records, and the one entry point that draws
// them into samples of the document's own mode and depth, over white, as
// the flattened picture of the document.
//
// The records hold what a reader of the layer section finds; the compositor
// checks every size and position itself and never trusts them. Channel
// samples are either held in the records (LayerChannel::samples) or read on
// demand, one layer at a time, through LayerStack::readChannel, so that a
// load holds the composite and one layer with its masks at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A rectangle in document pixels; empty when bottom <= top or right <= left.
struct LayerRect {
    std::int32_t nTop = 0;
    std::int32_t nLeft = 0;
    std::int32_t nBottom = 0;
    std::int32_t nRight = 0;
};

// Channel ids as the layer records number them.
namespace LayerChannelId {

constexpr std::int16_t kTransparency = -1;
constexpr std::int16_t kUserMask = -2;
constexpr std::int16_t kRealUserMask = -3; // the pixel mask when a vector mask is present too

} // namespace LayerChannelId

// One channel of a layer. Its samples cover the layer's bounds (the mask's
// bounds for the mask channels), row after row from the top, each sample as
// the file stores it once decompressed and with prediction undone: one byte
// at 8 bits, two bytes most significant first at 16 bits.
struct LayerChannel {
    std::int16_t nId = 0;
    std::vector<std::uint8_t> samples; // empty when the stack reads channels on demand
};

// A layer mask (channel -2) or a real user mask (channel -3).
struct LayerMask {
    bool bPresent = false;
    LayerRect bounds;                 // in document pixels, or as below
    std::uint8_t nDefaultColor = 255; // the mask's value outside its bounds
    // Flags bit 0: the bounds are measured from the layer's top-left corner.
    bool bRelativeToLayer = false;
    bool bDisabled = false;
    bool bInverted = false; // the obsolete "invert when blending" flag
    // Flags bit 3: the mask was rendered from other data (the vector mask),
    // which is then not drawn a second time.
    bool bFromRendering = false;
};

// A point of a vector path: fixed point with 24 fraction bits, as a share of
// the document's height (nY) and width (nX), as the path records store it.
struct PathPoint {
    std::int32_t nY = 0;
    std::int32_t nX = 0;
};

// A bezier knot: the control point before the anchor, the anchor, the
// control point after it.
struct PathKnot {
    PathPoint before;
    PathPoint anchor;
    PathPoint after;
};

// Subpath operations as the path length records store them.
namespace PathOperation {

constexpr std::int16_t kNone = -1; // older files: subpaths combine by the even-odd rule
constexpr std::int16_t kExclude = 0;
constexpr std::int16_t kCombine = 1;
constexpr std::int16_t kSubtract = 2;
constexpr std::int16_t kIntersect = 3;

} // namespace PathOperation

struct VectorSubpath {
    bool bClosed = true;
    std::int16_t nOperation = PathOperation::kNone;
    std::vector<PathKnot> knots;
};

// The vector mask of a layer (vmsk or vsms) or of a shape.
struct VectorMask {
    bool bPresent = false;
    bool bInverted = false;
    bool bDisabled = false;
    bool bInitialFillAll = false; // the initial fill record: start with every pixel inside
    std::vector<VectorSubpath> subpaths;
};

// A colour as a descriptor gives it.
namespace FillColorSpace {

constexpr int kRgb = 0;       // red, green, blue 0..255
constexpr int kHsb = 1;       // hue 0..360 degrees, saturation and brightness 0..100
constexpr int kCmyk = 2;      // cyan, magenta, yellow, black ink 0..100
constexpr int kLab = 3;       // L 0..100, a and b -128..127
constexpr int kGrayscale = 4; // gray ink 0..100 (100 is black)

} // namespace FillColorSpace

struct FillColor {
    int nSpace = FillColorSpace::kRgb;
    std::array<double, 4> values = {0, 0, 0, 0};
};

struct GradientColorStop {
    std::int32_t nLocation = 0;  // 0..4096 along the gradient
    std::int32_t nMidpoint = 50; // percent of the way to the next stop
    FillColor color;
};

struct GradientOpacityStop {
    std::int32_t nLocation = 0;
    std::int32_t nMidpoint = 50;
    double fOpacity = 100; // percent
};

namespace GradientType {

constexpr int kLinear = 0;
constexpr int kRadial = 1;
constexpr int kAngle = 2;
constexpr int kReflected = 3;
constexpr int kDiamond = 4;

} // namespace GradientType

struct GradientFill {
    int nType = GradientType::kLinear;
    double fAngle = 90;  // degrees, counter-clockwise from the right
    double fScale = 100; // percent
    bool bReverse = false;
    bool bAlignWithLayer = true;
    double fOffsetX = 0; // percent of the width the centre moves
    double fOffsetY = 0;
    std::vector<GradientColorStop> colorStops;
    std::vector<GradientOpacityStop> opacityStops;
};

// A pattern's pixels: channels of the document's mode (and an optional
// transparency), 8 or 16 bits, stored as LayerChannel samples are.
struct PatternFill {
    bool bHasPixels = false;
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::int16_t nDepth = 8;
    std::vector<std::vector<std::uint8_t>> colorPlanes; // one per colour channel of the document
    std::vector<std::uint8_t> alphaPlane;               // empty when opaque
    double scale = 100;                                 // percent
    double phaseX = 0;                                  // pixels
    double phaseY = 0;
};

namespace FillKind {

constexpr int kNone = 0;     // the layer's pixels are its channels
constexpr int kSolid = 1;    // SoCo
constexpr int kGradient = 2; // GdFl
constexpr int kPattern = 3;  // PtFl

} // namespace FillKind

// Section divider types (lsct): a group is written bottom up as a bounding
// divider, the group's layers, then the group's own record.
namespace LayerSection {

constexpr int kLayer = 0;
constexpr int kOpenFolder = 1;
constexpr int kClosedFolder = 2;
constexpr int kBoundingDivider = 3;

} // namespace LayerSection

struct LayerRecord {
    LayerRect bounds;
    std::vector<LayerChannel> channels; // in record order
    // The four characters of the blend mode, e.g. "norm", "mul ", "pass"
    // (for a group's record the divider's key when it carries one).
    std::array<char, 4> blendMode = {'n', 'o', 'r', 'm'};
    std::uint8_t nOpacity = 255;
    std::uint8_t nFillOpacity = 255; // iOpa; applies to the layer's pixels, not to its effects
    bool bClipped = false;           // clipping 1: drawn through the alpha of the base below
    bool bVisible = true;
    // Flags bits 3 and 4: the channels are the editor's drawing of the fill
    // within the vector mask, which is then not applied again.
    bool bIrrelevant = false;
    int nSection = LayerSection::kLayer;
    LayerMask userMask;
    LayerMask realUserMask;
    VectorMask vectorMask;
    int nFillKind = FillKind::kNone;
    FillColor solidColor;
    GradientFill gradient;
    PatternFill pattern;
    std::string strName; // for messages only
};

namespace DocumentMode {

constexpr std::int16_t kGrayscale = 1;
constexpr std::int16_t kRgb = 3;
constexpr std::int16_t kCmyk = 4;

} // namespace DocumentMode

struct LayerStack {
    std::int16_t nColorMode = DocumentMode::kRgb; // colour mode numbers as the file header's
    std::int16_t nDepth = 8;                      // 8 or 16
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::vector<LayerRecord> layers; // bottom first

    // Reads channel nChannel of layer nLayer into pDest, exactly nBytes long
    // (the channel's rectangle times the bytes of a sample). False when the
    // channel's data cannot be decoded. Unset: the records hold the samples.
    std::function<bool(std::size_t nLayer, std::size_t nChannel, std::uint8_t* pDest, std::uint64_t nBytes)>
        readChannel;
};

// How the drawing ended.
enum class CompositeOutcome {
    kDrawn,           // every row went to the sink
    kOverMemoryLimit, // the budget refused the memory before anything was allocated
    kDamagedLayer,    // a channel could not be read; nothing went to the sink
    kUnsupported,     // a mode or depth the compositor does not draw
};

// The finished picture, handed over in bands of rows from the top: nRows
// rows from row nFirstRow, pixel-interleaved, the colour channels of the mode
// (gray 1; red, green, blue 3; cyan, magenta, yellow, black 4, stored as the
// file stores CMYK, 255 being no ink), each sample as the file stores it (one
// byte at 8 bits, two most significant first at 16). The samples are valid
// for the call only.
using CompositeSink = std::function<void(const std::uint8_t* pSamples, std::int32_t nFirstRow, std::int32_t nRows)>;

// Whether the drawing may hold nPeakBytes at once; asked once, before
// anything is allocated, with everything the drawing will hold at its peak.
using CompositeBudget = std::function<bool(std::uint64_t nPeakBytes)>;

// Draws the stack over white and hands the picture to the sink. No exception
// leaves it; memory the system refuses is kOverMemoryLimit.
CompositeOutcome CompositeLayers(const LayerStack& stack, const CompositeBudget& budget, const CompositeSink& sink);
