// Benchmarks of the whole load, file to finished display bitmap, beside
// stb_image decoding the same RGB files from the same bytes. The pictures
// are written once at start-up into a temporary folder; after the runs a
// summary gives nanoseconds a pixel, the ratios to the peer, the growth with
// picture size and the peak memory of one load, each against its target.
#include "bench/BenchPictures.h"
#include "bench/PeakMemory.h"
#include "bench/StageBenchmarks.h"
#include "bench/StbDecode.h"
#include "platform/core/cstring.h"
#include "platform/core/gdi.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPeerRatioTarget = 0.4;       // our load / stb_image decode, RGB 8-bit raw
constexpr double kRunLengthPeerTarget = 0.2;   // the same, RGB 8-bit run-length
constexpr double kModeRatioTarget = 1.5;       // CMYK, gray ns/px / RGB 8-bit raw ns/px
// Twice the side is four times the pixels, so 4.4 leaves a tenth above growth in step with the
// pixel count.
constexpr double kGrowthTarget = 4.4;          // time at twice the side / time at the side
constexpr double kMemoryBitmapFactor = 3.3;    // peak <= factor x bitmap bytes + file bytes
constexpr double kLabNanosecondsTarget = 20.0; // Lab 8-bit whole load, ns a pixel
constexpr double kIndexedGrayTarget = 1.3;     // indexed 8-bit load / gray 8-bit load, same size
constexpr double kSteadyTarget = 1.5;          // worst repetition / median, rgb8_raw_8192
// A load converted band by band (8 bits a sample) holds little beside the
// bitmap: peak heap <= factor x bitmap bytes + allowance.
constexpr double kBandedBitmapFactor = 1.1;
constexpr double kBandedAllowance = 2.0 * 1024 * 1024;

// Filled in main before any benchmark runs, one entry for each picture under its name.
// PrintSummary reads them with at(), which throws for a name that has no entry.
struct PictureFigures {
    PeakMemory peak;
    std::size_t nBitmapBytes = 0;
};

// One load into the document, as the viewer loads: the same document for
// every file, its earlier bitmap replaced.
void BenchLoad(benchmark::State& state, const BenchPicture* picture)
{
    const CString path = CString::FromUtf8(picture->path.string());
    CPsdDocument document;
    for (auto _ : state) {
        const int result = document.Load(path);
        // A failed load marks the run as an error and must leave the loop by itself. ReportRuns
        // drops such a run, so the summary shows -1 for the picture or leaves its line out.
        if (result != LoadResult::kOk) {
            state.SkipWithError(LoadResult::Meaning(result));
            break;
        }
        benchmark::DoNotOptimize(document.m_hBitmap);
    }
    state.counters["pixels"] = static_cast<double>(picture->Pixels());
    // The flags multiply the pixels by the iterations, divide by the time and invert the result,
    // which gives seconds a pixel. A load of 16,777,216 pixels in 50 ms comes to about 3e-9.
    state.counters["s_per_px"] =
        benchmark::Counter(static_cast<double>(picture->Pixels()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each pass decodes from the path again and frees its pixels, so both the allocation and the
// release are part of the peer's time.
void BenchStb(benchmark::State& state, const BenchPicture* picture)
{
    for (auto _ : state) {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        int components = 0;
        if (!DecodeWithStb(picture->path, pixels, width, height, components)) {
            state.SkipWithError("stb_image refused the file");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        FreeStbPixels(pixels);
    }
    state.counters["pixels"] = static_cast<double>(picture->Pixels());
    state.counters["s_per_px"] =
        benchmark::Counter(static_cast<double>(picture->Pixels()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The times of one benchmark's repetitions, in seconds a load.
struct RunTimes {
    // Zero stands for no figure yet. PrintSummary checks that the median is above zero before it
    // divides by it.
    double best = 0.0;
    double median = 0.0;
    double worst = 0.0;
};

// Prints as the console reporter does and keeps each benchmark's best,
// median and worst repetition (all three the run's time when it was not
// repeated). On a shared machine the best of a few is the figure least
// disturbed by other work, so the comparisons use it, ours and the peer's
// taken the same way; the median and the worst tell how steady it is.
class CSummaryReporter : public benchmark::ConsoleReporter {
public:
    // Single repetitions fill all three times until an aggregate for that name arrives; from then
    // on the min, median and max aggregates own the fields. The base class is called at the end,
    // so the console table still appears.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Skipped before the map is touched, so a benchmark with nothing but failed runs has
            // no entry and the lookups return nullopt.
            if (run.error_occurred)
                continue;
            // The function name is the name given at registration, without suffixes such as the
            // iteration count or real_time, so that "Load/rgb8_raw_8192" can be looked up as it
            // was registered.
            const std::string name = run.run_name.function_name;
            // The adjusted time is per iteration in the run's own unit. For milliseconds the
            // multiplier is 1000, so 52 becomes 0.052 seconds.
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            RunTimes& times = m_times[name];
            if (run.run_type != Run::RT_Aggregate) {
                // Once an aggregate has been kept, a single repetition must not overwrite it.
                // Before that, the latest repetition replaces the one before.
                if (!m_bAggregated[name])
                    times = RunTimes{seconds, seconds, seconds};
                continue;
            }
            // "min" and "max" are the names main gives to ComputeStatistics, while "median" is the
            // library's own. Other aggregates, such as the mean, fall through to nullptr and are
            // ignored. Renaming a statistic in main would leave its field at the last repetition's
            // time without an error.
            double* kept = run.aggregate_name == "min"      ? &times.best
                           : run.aggregate_name == "median" ? &times.median
                           : run.aggregate_name == "max"    ? &times.worst
                                                            : nullptr;
            if (kept != nullptr) {
                *kept = seconds;
                m_bAggregated[name] = true;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Gives the best repetition. The result is empty when the benchmark was filtered out or
    // failed, and callers have to test for that.
    std::optional<double> Seconds(const std::string& name) const
    {
        const auto found = m_times.find(name);
        if (found == m_times.end())
            return std::nullopt;
        return found->second.best;
    }

    std::optional<RunTimes> Times(const std::string& name) const
    {
        const auto found = m_times.find(name);
        if (found == m_times.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, RunTimes> m_times;
    // Names for which at least one of the three aggregates has been stored.
    std::map<std::string, bool> m_bAggregated;
};

// Handed to ComputeStatistics as "min" and so the source of RunTimes::best. The empty case is
// caught because min_element would return end(), which must not be dereferenced.
double Fastest(const std::vector<double>& times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

double Slowest(const std::vector<double>& times)
{
    return times.empty() ? 0.0 : *std::max_element(times.begin(), times.end());
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Our picture must be stb_image's, pixel for pixel, or the comparison
// compares different work.
bool SamePictureAsStb(const BenchPicture& picture)
{
    // main calls this after its own load of the same file has given a bitmap, and the dereference
    // of m_hBitmap below relies on that.
    CPsdDocument document;
    if (document.Load(CString::FromUtf8(picture.path.string())) != LoadResult::kOk)
        return false;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int components = 0;
    if (!DecodeWithStb(picture.path, pixels, width, height, components))
        return false;
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = platform::BitmapOf(*document.m_hBitmap);
    HGDIOBJ previous = SelectObject(hdc, bitmap);
    // The pictures are square, so both sides are compared with nSize. Four components are required
    // because the loop steps four bytes a pixel; when any of these differs, no pixel is read.
    bool same = width == picture.nSize && height == picture.nSize && components == 4;
    for (int y = 0; same && y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // At a width of 1024, pixel (3, 2) starts at byte (2 * 1024 + 3) * 4 = 8204. The row
            // is widened to size_t before the multiplication.
            const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
            // Red, green and blue are compared; the fourth byte of stb_image's pixel is left out.
            if (GetPixel(hdc, x, y) != RGB(p[0], p[1], p[2])) {
                same = false;
                // This leaves the inner loop alone; the outer one stops on its test of same, and
                // the clean-up below runs for a match and a mismatch alike.
                break;
            }
        }
    }
    // The order matters: the bitmap must be out of the device context before it is deleted, so the
    // earlier object is selected back first.
    SelectObject(hdc, previous);
    DeleteDC(hdc);
    DeleteObject(bitmap);
    FreeStbPixels(pixels);
    return same;
}

// Joins the two sources by picture name: times from the reporter, under "Load/" and "Stb/", and
// memory from the figures main measured beforehand. A run with a benchmark filter therefore still
// prints the memory parts, while comparisons that lack a time are mostly left out.
void PrintSummary(const CSummaryReporter& reporter, const std::vector<BenchPicture>& pictures,
                  const std::map<std::string, PictureFigures>& figures)
{
    std::printf("\nSummary (best repetition; the load runs on one thread; %ld cores on this machine)\n",
                benchmark::CPUInfo::Get().num_cpus * 1L);
    std::printf("%-20s %10s %10s %10s %10s %10s %12s %12s %8s\n", "picture", "load ms", "ns/px", "stb ms", "load/stb",
                "file MB", "bitmap MB", "peak heap MB", "peak/lim");
    for (const BenchPicture& picture : pictures) {
        const auto load = reporter.Seconds("Load/" + picture.strName);
        const auto stb = reporter.Seconds("Stb/" + picture.strName);
        const PictureFigures& f = figures.at(picture.strName);
        // A bitmap of 50 MB from a file of 12 MB gives 3.3 * 50 + 12 = 177 MB.
        const double limit = kMemoryBitmapFactor * static_cast<double>(f.nBitmapBytes) + picture.nFileBytes;
        // -1 marks a load without a time, which keeps the columns in place.
        std::printf("%-20s %10.2f %10.3f ", picture.strName.c_str(), load ? *load * 1e3 : -1.0,
                    load ? *load * 1e9 / picture.Pixels() : -1.0);
        if (stb && load)
            std::printf("%10.2f %10.3f ", *stb * 1e3, *load / *stb);
        else
            std::printf("%10s %10s ", "-", "-");
        // This column weighs the heap alone against the limit; the memory section further down
        // takes the larger of heap and resident growth.
        std::printf("%10.1f %10.1f %12.1f %8.3f\n", picture.nFileBytes / 1e6, f.nBitmapBytes / 1e6,
                    f.peak.nHeapBytes / 1e6, f.peak.nHeapBytes / limit);
    }

    std::printf("\nSteadiness (the repetitions' best, median and worst; worst / median)\n");
    for (const BenchPicture& picture : pictures) {
        if (const auto times = reporter.Times("Load/" + picture.strName); times && times->median > 0.0)
            std::printf("  %-20s %10.2f %10.2f %10.2f ms %8.2f\n", picture.strName.c_str(), times->best * 1e3,
                        times->median * 1e3, times->worst * 1e3, times->worst / times->median);
    }

    std::printf("\nPeak memory of one load (heap high-water mark; resident-set growth as a check)\n");
    for (const BenchPicture& picture : pictures) {
        const PictureFigures& f = figures.at(picture.strName);
        const double bitmap = static_cast<double>(f.nBitmapBytes);
        const double limit = kMemoryBitmapFactor * bitmap + static_cast<double>(picture.nFileBytes);
        // The larger of the two is judged, so memory that does not pass through operator new can
        // still count against the limit.
        const double peak = static_cast<double>(std::max(f.peak.nHeapBytes, f.peak.nRssBytes));
        std::printf(
            "  %-20s heap %7.1f MB (%.2f x bitmap), resident (approx.) %7.1f MB; limit 3.3 x bitmap + file = %.1f MB: "
            "%s\n",
            picture.strName.c_str(), f.peak.nHeapBytes / 1e6, f.peak.nHeapBytes / bitmap, f.peak.nRssBytes / 1e6,
            limit / 1e6, Verdict(peak <= limit));
    }

    std::printf("\nTargets\n");
    const auto time = [&](const std::string& name) { return reporter.Seconds(name); };
    // The target belongs to the file's packing: a load of 30 ms against 100 ms for stb_image is
    // 0.3, which meets the raw target of 0.4 and misses the run-length one of 0.2.
    for (const auto& [name, target] :
         {std::pair{"rgb8_rle_4096", kRunLengthPeerTarget}, std::pair{"rgb8_raw_4096", kPeerRatioTarget}}) {
        const auto load = time(std::string("Load/") + name);
        const auto stb = time(std::string("Stb/") + name);
        if (load && stb)
            std::printf("  %-40s %6.3f (<= %.1f) %s\n", (std::string(name) + ": load / stb_image").c_str(),
                        *load / *stb, target, Verdict(*load / *stb <= target));
    }
    // The ratios below divide plain load times. That equals the ratio of ns/px as long as the
    // pictures have the same number of pixels, so any name added to the list must have the side of
    // this one.
    const auto rawRgb = time("Load/rgb8_raw_4096");
    for (const char* name : {"cmyk8_rle_4096", "gray8_rle_4096"}) {
        const auto load = time(std::string("Load/") + name);
        if (load && rawRgb)
            std::printf("  %-40s %6.3f (<= %.1f) %s\n", (std::string(name) + ": ns/px / rgb8_raw ns/px").c_str(),
                        *load / *rawRgb, kModeRatioTarget, Verdict(*load / *rawRgb <= kModeRatioTarget));
    }
    const auto indexed = time("Load/indexed8_rle_2048");
    const auto gray = time("Load/gray8_rle_2048");
    if (indexed && gray)
        std::printf("  %-40s %6.3f (<= %.1f) %s\n", "indexed8_rle_2048: load / gray8_rle_2048", *indexed / *gray,
                    kIndexedGrayTarget, Verdict(*indexed / *gray <= kIndexedGrayTarget));
    const auto t1024 = time("Load/rgb8_rle_1024");
    const auto t2048 = time("Load/rgb8_rle_2048");
    const auto t4096 = time("Load/rgb8_rle_4096");
    const auto t8192 = time("Load/rgb8_rle_8192");
    // Each pair holds the larger picture's time first and the smaller one's second, since the loop
    // divides first by second. Times of 46 ms and 10 ms give 4.6 and miss the target.
    const std::pair<const char*, std::pair<std::optional<double>, std::optional<double>>> growths[] = {
        {"growth rgb8_rle 2048 / 1024", {t2048, t1024}},
        {"growth rgb8_rle 4096 / 2048", {t4096, t2048}},
        {"growth rgb8_rle 8192 / 4096", {t8192, t4096}},
    };
    for (const auto& [label, times] : growths) {
        if (times.first && times.second)
            std::printf("  %-40s %6.3f (<= %.1f) %s\n", label, *times.first / *times.second, kGrowthTarget,
                        Verdict(*times.first / *times.second <= kGrowthTarget));
    }
    // Every picture of one byte a sample is converted band by band.
    for (const BenchPicture& picture : pictures) {
        if (picture.nDepth != 8)
            continue;
        const PictureFigures& f = figures.at(picture.strName);
        // For a bitmap of 48,000,000 bytes the limit is 52,800,000 + 2,097,152 = 54,897,152 bytes.
        // The file's size is not added here, unlike in the wider limit above.
        const double limit = kBandedBitmapFactor * static_cast<double>(f.nBitmapBytes) + kBandedAllowance;
        std::printf("  %-40s %6.3f (<= 1.0) %s\n", (picture.strName + ": heap / (1.1 x bitmap + 2 MiB)").c_str(),
                    static_cast<double>(f.peak.nHeapBytes) / limit, Verdict(f.peak.nHeapBytes <= limit));
    }
    // Keeps the highest ratio of peak to limit over all pictures, so one picture above its own
    // limit is enough to miss the target.
    double worstMemory = 0.0;
    for (const BenchPicture& picture : pictures) {
        const PictureFigures& f = figures.at(picture.strName);
        const double peak = static_cast<double>(std::max(f.peak.nHeapBytes, f.peak.nRssBytes));
        worstMemory = std::max(worstMemory, peak / (kMemoryBitmapFactor * static_cast<double>(f.nBitmapBytes) +
                                                    static_cast<double>(picture.nFileBytes)));
    }
    // The factors in this label and in the other memory lines are plain text, so a change to the
    // constants has to be made there as well.
    std::printf("  %-40s %6.3f (<= 1.0) %s\n", "peak memory / (3.3 x bitmap + file), worst", worstMemory,
                Verdict(worstMemory <= 1.0));
    // Without repetitions the median and the worst are the same run, and the ratio is 1.0. The
    // figure says something once the benchmark is repeated.
    if (const auto steady = reporter.Times("Load/rgb8_raw_8192"); steady && steady->median > 0.0)
        std::printf("  %-40s %6.3f (<= %.1f) %s\n", "rgb8_raw_8192: worst / median repetition",
                    steady->worst / steady->median, kSteadyTarget,
                    Verdict(steady->worst / steady->median <= kSteadyTarget));
    for (const int side : {1024, 2048}) {
        const std::string size = std::to_string(side);
        const auto lab = time("Load/lab8_rle_" + size);
        const auto rgb = time("Load/rgb8_rle_" + size);
        if (!lab || !rgb)
            continue;
        // 1024 x 1024 is 1,048,576 pixels, so a Lab load of 15 ms comes to about 14.3 ns a pixel
        // and meets the target of 20.
        const double pixels = static_cast<double>(side) * side;
        std::printf("  %-40s %6.2f (<= %.1f) %s\n", ("lab8_rle_" + size + ": ns/px").c_str(), *lab * 1e9 / pixels,
                    kLabNanosecondsTarget, Verdict(*lab * 1e9 / pixels <= kLabNanosecondsTarget));
        // The ratio's target is on whole converter runs, which read and
        // write the same bytes for both: scripts/run-converter-bench.sh.
        std::printf("  %-40s %6.3f (whole runs: run-converter-bench.sh)\n",
                    ("lab8_rle_" + size + ": load / rgb8_rle load").c_str(), *lab / *rgb);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the options it knows; anything left over is reported and ends
    // the program before files are written.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // Declared first, so the folder object lives until main returns, past the last benchmark that
    // reads a file in it.
    CBenchFolder folder;
    // The benchmarks registered below keep pointers to these elements, so the vector must not
    // grow, shrink or be reordered after registration.
    std::vector<BenchPicture> pictures = BenchPictureSet();
    std::map<std::string, PictureFigures> figures;
    for (BenchPicture& picture : pictures) {
        if (!WriteBenchPicture(folder.Path(), picture)) {
            std::fprintf(stderr, "cannot write %s\n", picture.path.c_str());
            return 1;
        }
        PictureFigures& f = figures[picture.strName];
        const CString path = CString::FromUtf8(picture.path.string());
        {
            // The inner scope ends this document before the peak is measured.
            CPsdDocument document;
            if (document.Load(path) == LoadResult::kOk && document.m_hBitmap != nullptr)
                f.nBitmapBytes = document.m_hBitmap->nStride * static_cast<std::size_t>(document.m_hBitmap->nHeight);
        }
        // Zero covers both a failed load and a missing bitmap. Stopping here also keeps the
        // divisions by the bitmap's size in PrintSummary away from zero.
        if (f.nBitmapBytes == 0) {
            std::fprintf(stderr, "%s does not load\n", picture.strName.c_str());
            return 1;
        }
        // The document is built inside the measured work, so the figure is that of a first load
        // with no earlier bitmap to replace. The result is not tested, as the same file has just
        // loaded.
        f.peak = MeasurePeakMemory([&] {
            CPsdDocument document;
            document.Load(path);
        });
        if (picture.bPeerDecodes && !SamePictureAsStb(picture)) {
            std::fprintf(stderr, "%s: our picture differs from stb_image's\n", picture.strName.c_str());
            return 1;
        }
    }

    // The loop variable must be a reference: its address goes into the benchmark and is used long
    // after this loop has ended.
    for (const BenchPicture& picture : pictures) {
        benchmark::internal::Benchmark* load =
            benchmark::RegisterBenchmark(("Load/" + picture.strName).c_str(), BenchLoad, &picture);
        // The largest loads are timed one by one, so that a slow one is not
        // averaged away.
        if (picture.nSize >= 8192)
            load->Iterations(1);
        // Real time makes the wall clock the basis of the reported rates. The two statistics are
        // computed over repetitions and reach the reporter under these exact names.
        load->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", Fastest)
            ->ComputeStatistics("max", Slowest);
        // The peer is registered with the same unit, clock and statistics, so that the two best
        // times can be divided by each other.
        if (picture.bPeerDecodes)
            benchmark::RegisterBenchmark(("Stb/" + picture.strName).c_str(), BenchStb, &picture)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", Fastest)
                ->ComputeStatistics("max", Slowest);
    }

    RegisterStageBenchmarks();

    // The reporter stands in for the default console one and collects times while the benchmarks
    // run, so the summary can be printed only after RunSpecifiedBenchmarks has returned.
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter, pictures, figures);
    benchmark::Shutdown();
    return 0;
}
