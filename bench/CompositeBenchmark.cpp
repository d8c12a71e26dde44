// The compositor on the benchmark document (CompositorContent.h): ten layers
// over 4000 x 3000 RGB pixels drawn into 8-bit samples, the channels read
// on demand as a load reads them. After the runs, a summary gives the time
// a drawing takes and its peak heap against the composite plus one layer.
#include "bench/CompositorContent.h"
#include "bench/PeakMemory.h"
#include "compositor/CompositeReport.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Peak heap <= factor x (composite + one layer with its channels).
constexpr double kMemoryFactor = 1.1;

struct Document {
    LayerStack stack;
    std::vector<std::vector<std::vector<std::uint8_t>>> planes; // layer, channel
};

const Document& BenchDocument()
{
    static const Document document = [] {
        Document doc;
        doc.stack.nWidth = CompositorContent::kWidth;
        doc.stack.nHeight = CompositorContent::kHeight;
        for (int l = 0; l < CompositorContent::kLayers; ++l) {
            LayerRecord layer;
            layer.bounds = {0, 0, CompositorContent::kHeight, CompositorContent::kWidth};
            const CompositorContent::LayerLook look = CompositorContent::Look(l);
            std::memcpy(layer.blendMode.data(), look.mode, 4);
            layer.nOpacity = static_cast<std::uint8_t>(look.opacity);
            doc.planes.emplace_back();
            for (int c = 0; c < 4; ++c) {
                layer.channels.push_back(LayerChannel{static_cast<std::int16_t>(c == 3 ? -1 : c), {}});
                doc.planes.back().push_back(CompositorContent::Plane(l, c));
            }
            doc.stack.layers.push_back(layer);
        }
        return doc;
    }();
    return document;
}

LayerStack ReadingStack(const Document& doc)
{
    LayerStack stack = doc.stack;
    stack.readChannel = [&doc](std::size_t nLayer, std::size_t nChannel, std::uint8_t* pDest, std::uint64_t nBytes) {
        const std::vector<std::uint8_t>& plane = doc.planes[nLayer][nChannel];
        if (plane.size() != nBytes) {
            return false;
        }
        std::memcpy(pDest, plane.data(), plane.size());
        return true;
    };
    return stack;
}

CompositeOutcome DrawOnce(const LayerStack& stack, CompositeReport& report)
{
    return CompositeLayersReporting(
        stack, {}, [](const std::uint8_t* pSamples, std::int32_t, std::int32_t) { benchmark::DoNotOptimize(pSamples); },
        report);
}

void BM_CompositeTenLayers4000x3000(benchmark::State& state)
{
    const LayerStack stack = ReadingStack(BenchDocument());
    for (auto _ : state) {
        CompositeReport report;
        if (DrawOnce(stack, report) != CompositeOutcome::kDrawn) {
            state.SkipWithError("the drawing failed");
            break;
        }
    }
    const double pixels = double{CompositorContent::kWidth} * CompositorContent::kHeight;
    state.counters["s_per_px_layer"] =
        benchmark::Counter(pixels * CompositorContent::kLayers,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompositeTenLayers4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintMemorySummary()
{
    const LayerStack stack = ReadingStack(BenchDocument());
    // The measured drawing runs in a child process; the report comes from
    // one more drawing here.
    const PeakMemory peak = MeasurePeakMemory([&] {
        CompositeReport unused;
        DrawOnce(stack, unused);
    });
    CompositeReport report;
    DrawOnce(stack, report);
    const double pixels = double{CompositorContent::kWidth} * CompositorContent::kHeight;
    const double composite = pixels * 4; // red, green, blue and alpha at 8 bits
    const double layer = pixels * 4;
    const double bound = kMemoryFactor * (composite + layer);
    std::printf("\ncomposite %.1f MB + one layer %.1f MB; asked for %.1f MB, held %.1f MB (tracked)\n", composite / 1e6,
                layer / 1e6, static_cast<double>(report.nPlannedBytes) / 1e6,
                static_cast<double>(report.nPeakBytes) / 1e6);
    std::printf("peak heap %.1f MB, peak resident growth %.1f MB: %s (target <= %.1f MB)\n",
                static_cast<double>(peak.nHeapBytes) / 1e6, static_cast<double>(peak.nRssBytes) / 1e6,
                static_cast<double>(peak.nHeapBytes) <= bound ? "met" : "MISSED", bound / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchDocument();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintMemorySummary();
    return 0;
}
