// Draws a layer stack made from arbitrary bytes: any bounds, sections,
// flags, blend keys, masks, paths and fills, channels of the right size or
// not, held in the records or read on demand. The drawing must end in a
// defined outcome; when it draws, every row reaches the sink once, in
// order, and the drawing never holds more than it asked its budget for.
#include "compositor/CompositeReport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <vector>

namespace {

// 64 MiB. The budget callback below judges each request by itself and turns down a larger one.
constexpr std::uint64_t kBudget = 64u << 20;
// Each key needs its four characters, trailing space included, since MakeStack copies key[0] to
// key[3]. The last one is no blend mode of the format, and "pass" can land on ordinary layers too.
const char* const kKeys[] = {"norm", "diss", "dark", "mul ", "idiv", "lbrn", "dkCl", "lite", "scrn", "div ",
                             "lddg", "lgCl", "over", "sLit", "hLit", "vLit", "lLit", "pLit", "hMix", "diff",
                             "smud", "fsub", "fdiv", "hue ", "sat ", "colr", "lum ", "pass", "zzzz"};

// The abort is what makes libFuzzer report the input as a crash and keep it.
void Fail(const char* what)
{
    std::fprintf(stderr, "quarnel compositor fuzz: %s\n", what);
    std::abort();
}

// One value in 16 is any 32-bit number; the others lie around the document, whose sides are at
// most 64, so that rectangles hang over its borders.
std::int32_t Coordinate(FuzzedDataProvider& data)
{
    if (data.ConsumeIntegralInRange(0, 15) == 0) {
        return data.ConsumeIntegral<std::int32_t>();
    }
    return data.ConsumeIntegralInRange<std::int32_t>(-8, 72);
}

// Braces evaluate their items left to right, so the same bytes give the same rectangle with every
// compiler; function arguments would not promise that. The sides are not ordered, so empty and
// inverted rectangles occur.
LayerRect Rect(FuzzedDataProvider& data)
{
    return LayerRect{Coordinate(data), Coordinate(data), Coordinate(data), Coordinate(data)};
}

// NaN, infinity and a double of any size each come up once in 16; the rest lie between lo and hi.
double Number(FuzzedDataProvider& data, double lo, double hi)
{
    switch (data.ConsumeIntegralInRange(0, 15)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return data.ConsumeFloatingPoint<double>();
    default: return data.ConsumeFloatingPointInRange(lo, hi);
    }
}

std::vector<std::uint8_t> Samples(FuzzedDataProvider& data, const LayerRect& rect, int nDepth)
{
    // Widened before subtracting, because the difference of two extreme 32-bit coordinates does
    // not fit in 32 bits.
    const std::int64_t h = std::int64_t{rect.nBottom} - rect.nTop;
    const std::int64_t w = std::int64_t{rect.nRight} - rect.nLeft;
    // Both sides are tested before they are multiplied, as two sides near 2^32 would overflow even
    // 64 bits. A 10 by 20 rectangle at 16 bits gives 400 bytes; one of 20000 pixels or more gives
    // none.
    std::int64_t n = h > 0 && w > 0 && h < 20000 && w < 20000 && h * w < 20000 ? h * w * (nDepth == 16 ? 2 : 1) : 0;
    if (data.ConsumeIntegralInRange(0, 7) == 0) {
        n = data.ConsumeIntegralInRange<std::int64_t>(0, 64); // likely the wrong size
    }
    // Bytes come off the front of the input, while the numbers that make the choices come off its
    // end. Fewer than n may be left, so the resize fills up to the chosen size.
    std::vector<std::uint8_t> samples = data.ConsumeBytes<std::uint8_t>(static_cast<std::size_t>(n));
    samples.resize(static_cast<std::size_t>(n), 0x80);
    return samples;
}

// The other fields are drawn even when bPresent is false, so an absent mask can still carry bounds
// and flags.
LayerMask Mask(FuzzedDataProvider& data)
{
    LayerMask mask;
    mask.bPresent = data.ConsumeBool();
    mask.bounds = Rect(data);
    mask.nDefaultColor = data.ConsumeIntegral<std::uint8_t>();
    mask.bRelativeToLayer = data.ConsumeBool();
    mask.bDisabled = data.ConsumeBool();
    mask.bInverted = data.ConsumeBool();
    mask.bFromRendering = data.ConsumeBool();
    return mask;
}

PathPoint Point(FuzzedDataProvider& data)
{
    if (data.ConsumeBool()) {
        return PathPoint{data.ConsumeIntegral<std::int32_t>(), data.ConsumeIntegral<std::int32_t>()};
    }
    // In fractions of the document this is -0.5 to 1.25, so curves cross its borders; the branch
    // above gives points up to 128 document sizes away.
    return PathPoint{data.ConsumeIntegralInRange<std::int32_t>(-(1 << 23), 5 << 22),
                     data.ConsumeIntegralInRange<std::int32_t>(-(1 << 23), 5 << 22)};
}

VectorMask Path(FuzzedDataProvider& data)
{
    VectorMask mask;
    mask.bPresent = data.ConsumeBool();
    mask.bInverted = data.ConsumeBool();
    mask.bDisabled = data.ConsumeBool();
    mask.bInitialFillAll = data.ConsumeBool();
    const int nSubpaths = data.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < nSubpaths; ++i) {
        VectorSubpath subpath;
        subpath.bClosed = data.ConsumeBool();
        subpath.nOperation = data.ConsumeIntegralInRange<std::int16_t>(-2, 4);
        // No knots and a single knot are both possible: the first draws nothing, the second is a
        // curve from a knot back to itself.
        const int nKnots = data.ConsumeIntegralInRange(0, 6);
        for (int k = 0; k < nKnots; ++k) {
            subpath.knots.push_back(PathKnot{Point(data), Point(data), Point(data)});
        }
        mask.subpaths.push_back(subpath);
    }
    return mask;
}

FillColor Color(FuzzedDataProvider& data)
{
    FillColor color;
    color.nSpace = data.ConsumeIntegralInRange(-1, 5);
    for (double& v : color.values) {
        v = Number(data, -200, 400);
    }
    return color;
}

// Colour, gradient and pattern are all filled in whatever nFillKind says, so the kind and the data
// behind it need not agree.
void Fill(FuzzedDataProvider& data, LayerRecord& layer, int nColors, int nDepth)
{
    layer.nFillKind = data.ConsumeIntegralInRange(0, 4);
    layer.solidColor = Color(data);
    GradientFill& g = layer.gradient;
    g.nType = data.ConsumeIntegralInRange(-1, 5);
    g.fAngle = Number(data, -720, 720);
    g.fScale = Number(data, -10, 1000);
    g.bReverse = data.ConsumeBool();
    g.bAlignWithLayer = data.ConsumeBool();
    g.fOffsetX = Number(data, -100, 100);
    g.fOffsetY = Number(data, -100, 100);
    // The count is drawn once, in the loop's initialiser. Stops are neither sorted nor made
    // distinct, and there may be none.
    for (int i = data.ConsumeIntegralInRange(0, 4); i > 0; --i) {
        g.colorStops.push_back(GradientColorStop{data.ConsumeIntegralInRange(-100, 5000),
                                                 data.ConsumeIntegralInRange(-10, 110), Color(data)});
    }
    for (int i = data.ConsumeIntegralInRange(0, 3); i > 0; --i) {
        g.opacityStops.push_back(GradientOpacityStop{data.ConsumeIntegralInRange(-100, 5000),
                                                     data.ConsumeIntegralInRange(-10, 110), Number(data, -10, 110)});
    }
    PatternFill& p = layer.pattern;
    p.bHasPixels = data.ConsumeBool();
    // Sizes of -1 and 0 are meant to occur; Samples then returns no bytes, except when it picks an
    // odd size.
    p.nWidth = data.ConsumeIntegralInRange(-1, 6);
    p.nHeight = data.ConsumeIntegralInRange(-1, 6);
    p.nDepth = data.ConsumeBool() ? 16 : static_cast<std::int16_t>(nDepth);
    // The order is top, left, bottom, right, so the height comes before the width.
    const LayerRect tile{0, 0, p.nHeight, p.nWidth};
    for (int c = data.ConsumeIntegralInRange(0, nColors); c > 0; --c) {
        p.colorPlanes.push_back(Samples(data, tile, p.nDepth));
    }
    if (data.ConsumeBool()) {
        p.alphaPlane = Samples(data, tile, p.nDepth);
    }
    p.scale = Number(data, -10, 400);
    p.phaseX = Number(data, -100, 100);
    p.phaseY = Number(data, -100, 100);
}

// The order of the draws is the input format: adding, removing or moving one changes what saved
// inputs decode to.
LayerStack MakeStack(FuzzedDataProvider& data)
{
    LayerStack stack;
    const std::int16_t kModes[] = {1, 3, 4, 9};
    stack.nColorMode = kModes[data.ConsumeIntegralInRange(0, 3)];
    stack.nDepth = data.ConsumeBool() ? 8 : (data.ConsumeBool() ? 16 : 32);
    stack.nWidth = data.ConsumeIntegralInRange(0, 64);
    stack.nHeight = data.ConsumeIntegralInRange(0, 64);
    const int nColors = stack.nColorMode == 1 ? 1 : stack.nColorMode == 4 ? 4 : 3;
    const int nLayers = data.ConsumeIntegralInRange(0, 12);
    // Once the bytes run out each ranged choice falls to its lowest value, so further layers would
    // add nothing new.
    for (int i = 0; i < nLayers && data.remaining_bytes() > 0; ++i) {
        LayerRecord layer;
        layer.bounds = Rect(data);
        const char* key = kKeys[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
        layer.blendMode = {key[0], key[1], key[2], key[3]};
        layer.nOpacity = data.ConsumeIntegral<std::uint8_t>();
        layer.nFillOpacity = data.ConsumeIntegral<std::uint8_t>();
        layer.bClipped = data.ConsumeBool();
        layer.bVisible = data.ConsumeIntegralInRange(0, 7) != 0;
        layer.bIrrelevant = data.ConsumeIntegralInRange(0, 7) == 0;
        // One record in four draws a section value, and nothing pairs openings with closings, so
        // BuildLayerTree also meets dividers left open and group records that close nothing.
        layer.nSection = data.ConsumeIntegralInRange(0, 3) == 0 ? data.ConsumeIntegralInRange(-1, 4) : 0;
        layer.userMask = Mask(data);
        layer.realUserMask = Mask(data);
        layer.vectorMask = Path(data);
        if (data.ConsumeIntegralInRange(0, 3) == 0) {
            Fill(data, layer, nColors, stack.nDepth);
        }
        for (int c = data.ConsumeIntegralInRange(0, nColors + 3); c > 0; --c) {
            LayerChannel channel;
            // Ids may repeat, be missing, or equal nColors, one past the last colour plane.
            channel.nId = data.ConsumeIntegralInRange<std::int16_t>(-4, static_cast<std::int16_t>(nColors));
            // A mask's plane is sized by the mask's own bounds, so both masks must be filled in
            // before the channels.
            const LayerRect& rect = channel.nId == -2   ? layer.userMask.bounds
                                    : channel.nId == -3 ? layer.realUserMask.bounds
                                                        : layer.bounds;
            channel.samples = Samples(data, rect, stack.nDepth);
            layer.channels.push_back(std::move(channel));
        }
        stack.layers.push_back(std::move(layer));
    }
    return stack;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    FuzzedDataProvider data(pData, nSize);
    LayerStack stack = MakeStack(data);
    const bool bOnDemand = data.ConsumeBool();
    const bool bReaderFails = data.ConsumeIntegralInRange(0, 7) == 0;
    // The reader below captures this by reference, so it has to live until the drawing returns.
    // Its indices match those of the layers and their channels.
    std::vector<std::vector<std::vector<std::uint8_t>>> store;
    if (bOnDemand) {
        for (LayerRecord& layer : stack.layers) {
            store.emplace_back();
            for (LayerChannel& channel : layer.channels) {
                store.back().push_back(std::move(channel.samples));
                // A moved-from vector has unspecified contents; clearing it makes sure the record
                // holds no samples and the reader is the only source.
                channel.samples.clear();
            }
        }
        stack.readChannel = [&](std::size_t nLayer, std::size_t nChannel, std::uint8_t* pDest, std::uint64_t nBytes) {
            if (nLayer >= store.size() || nChannel >= store[nLayer].size()) {
                Fail("a channel that does not exist was asked for");
            }
            const std::vector<std::uint8_t>& samples = store[nLayer][nChannel];
            // pDest has room for nBytes, so samples of another size are refused rather than
            // copied. That is an ordinary read failure, unlike a wrong index, which is the
            // compositor's own error and aborts.
            if (bReaderFails || samples.size() != nBytes) {
                return false;
            }
            std::copy(samples.begin(), samples.end(), pDest);
            return true;
        };
    }
    std::int32_t nNextRow = 0;
    CompositeReport report;
    const CompositeOutcome outcome = CompositeLayersReporting(
        stack, [](std::uint64_t nBytes) { return nBytes <= kBudget; },
        [&](const std::uint8_t*, std::int32_t nFirstRow, std::int32_t nRows) {
            // As each band must start where the last ended, nNextRow is also the number of rows
            // received: bands of 16, 16 and 8 rows start at 0, 16 and 32 and leave it at 40.
            if (nFirstRow != nNextRow || nRows <= 0) {
                Fail("rows reach the sink out of order");
            }
            nNextRow += nRows;
        },
        report);
    if (outcome == CompositeOutcome::kDrawn && nNextRow != stack.nHeight) {
        Fail("a drawing that succeeded did not hand over every row");
    }
    if (outcome != CompositeOutcome::kDrawn && nNextRow != 0) {
        Fail("a drawing that failed handed rows over");
    }
    // Checked for failed drawings too. The budget only sees the size asked for, so its limit means
    // something only if the peak stays within the plan.
    if (report.nPeakBytes > report.nPlannedBytes) {
        Fail("the drawing held more than it asked its budget for");
    }
    return 0;
}
