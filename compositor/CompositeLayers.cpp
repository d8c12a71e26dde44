// The entry point: checks the document, asks the budget for the peak, draws
// the tree onto a transparent composite and hands it over, flattened onto
// white, in bands of rows.
#include "compositor/CompositeReport.h"
#include "compositor/Drawing.h"
#include "compositor/FillDrawing.h"

#include <algorithm>
#include <new>

namespace {

// Plans the memory, lets the budget refuse it, and only then draws the tree and delivers the
// picture. The plan adds up the composite, the hand-over buffers and the walk's peak, since all of
// them can be held together. The composite is finished before the first band goes out, so a layer
// that cannot be read yields an outcome and no rows. Exceptions are turned into outcomes as well.
constexpr std::int32_t kBandRows = 64;

// The band handed to the sink and the two rows it is made from.
std::uint64_t BandBytes(const LayerStack& stack)
{
    // A full band is counted even for a lower document, as HandOver allocates just this much.
    // There is no alpha in it: 1000 RGB pixels across at 16 bits take 64 * 1000 * 3 * 2 = 384000
    // bytes.
    return static_cast<std::uint64_t>(kBandRows) * static_cast<std::uint64_t>(stack.nWidth) *
           static_cast<std::uint64_t>(ColorChannelsOf(stack.nColorMode)) * (stack.nDepth == 16 ? 2u : 1u);
}

std::uint64_t HandOverBytes(const LayerStack& stack)
{
    return BandBytes(stack) + 2 * static_cast<std::uint64_t>(stack.nWidth) * sizeof(float);
}

// Writes the composite over white to the sink.
void HandOver(const LayerStack& stack, const CCanvas& composite, CMemoryTracker& tracker, const CompositeSink& sink)
{
    const int nColors = composite.Colors();
    const bool bWide = stack.nDepth == 16;
    const float scale = bWide ? 65535.0f : 255.0f;
    const std::size_t nSample = bWide ? 2 : 1;
    const std::size_t nStride = static_cast<std::size_t>(nColors) * nSample;
    CTrackedArray<std::uint8_t> band;
    band.Allocate(tracker, BandBytes(stack), false); // every sample is written before it goes out
    CTrackedArray<float> rows(tracker, 2 * static_cast<std::uint64_t>(stack.nWidth));
    float* color = rows.Get();
    float* alpha = color + stack.nWidth;
    for (std::int32_t nFirst = 0; nFirst < stack.nHeight; nFirst += kBandRows) {
        // The last band may be shorter: 150 rows go out as 64, 64 and 22.
        const std::int32_t nRows = std::min(kBandRows, stack.nHeight - nFirst);
        std::uint8_t* out = band.Get();
        for (std::int32_t y = nFirst; y < nFirst + nRows; ++y) {
            // The alpha is read first and once, because each colour plane of the row is flattened
            // with it.
            composite.Read(nColors, y, 0, stack.nWidth, alpha);
            for (int c = 0; c < nColors; ++c) {
                composite.Read(c, y, 0, stack.nWidth, color);
                std::uint8_t* sample = out + static_cast<std::size_t>(c) * nSample;
                for (std::int32_t x = 0; x < stack.nWidth; ++x, sample += nStride) {
                    // White is 1 in each channel, for CMYK too, where 1 means no ink. A colour of
                    // 0.2 at alpha 0.5 becomes 0.1 + 0.5 = 0.6.
                    const float v = std::clamp(color[x] * alpha[x] + (1.0f - alpha[x]), 0.0f, 1.0f);
                    const auto value = static_cast<std::uint32_t>(v * scale + 0.5f);
                    if (bWide) {
                        // 16 bit samples go out high byte first, whatever the machine's own order.
                        sample[0] = static_cast<std::uint8_t>(value >> 8);
                        sample[1] = static_cast<std::uint8_t>(value);
                    } else {
                        sample[0] = static_cast<std::uint8_t>(value);
                    }
                }
            }
            out += static_cast<std::size_t>(stack.nWidth) * nStride;
        }
        // The same buffer is refilled for the next band, so the sink has to use or copy the rows
        // before it returns.
        sink(band.Get(), nFirst, nRows);
    }
}

} // namespace

CompositeOutcome CompositeLayersReporting(const LayerStack& stack, const CompositeBudget& budget,
                                          const CompositeSink& sink, CompositeReport& report)
{
    const int nColors = ColorChannelsOf(stack.nColorMode);
    if (nColors == 0 || (stack.nDepth != 8 && stack.nDepth != 16) || stack.nWidth <= 0 || stack.nHeight <= 0) {
        return CompositeOutcome::kUnsupported;
    }
    try {
        const std::vector<LayerNode> tree = BuildLayerTree(stack);
        const LayerRect document{0, 0, stack.nHeight, stack.nWidth};
        report.nPlannedBytes =
            SaturatingAdd(SaturatingAdd(CCanvas::Bytes(document, nColors, stack.nDepth), HandOverBytes(stack)),
                          CDrawing::PeakBytes(stack, tree, document));
        // Without a budget no limit is applied. The plan is already in the report, so a refusal
        // still shows what was asked for.
        if (budget && !budget(report.nPlannedBytes)) {
            return CompositeOutcome::kOverMemoryLimit;
        }
        CMemoryTracker tracker;
        CompositeOutcome outcome = CompositeOutcome::kDrawn;
        {
            // The canvas and the drawing give their bytes back to the tracker when this block
            // ends, so the tracker has to be declared before it. The drawing's row buffers are
            // still held during the hand-over.
            CCanvas composite(tracker, document, nColors, stack.nDepth);
            CDrawing drawing(stack, tracker);
            if (drawing.DrawList(tree, composite)) {
                HandOver(stack, composite, tracker, sink);
            } else {
                outcome = CompositeOutcome::kDamagedLayer;
            }
        }
        report.nPeakBytes = tracker.Peak();
        return outcome;
    } catch (const std::bad_alloc&) {
        return CompositeOutcome::kOverMemoryLimit;
    } catch (...) {
        // This also takes in what the budget or the sink throws, as both are called inside the
        // try.
        return CompositeOutcome::kDamagedLayer;
    }
}

CompositeOutcome CompositeLayers(const LayerStack& stack, const CompositeBudget& budget, const CompositeSink& sink)
{
    CompositeReport report;
    return CompositeLayersReporting(stack, budget, sink, report);
}
