// The layer road on the shared corpus. Files that hold a real composite load
// as they did before the road existed; files that hold none are drawn from
// their layers; and every layered file drawn from its layers comes close to
// its real composite where the compositor draws what the layers hold.
#include "platform/core/cstring.h"
#include "platform/core/gdi.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/BitmapPixels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kCorpus = std::filesystem::path(QUARNEL_CORPUS_DIR);

struct Loaded {
    int nCode = 0;
    bool bBuiltFromLayers = false;
    int nHasRealMergedData = -1;
    std::vector<COLORREF> pixels;
};

Loaded LoadWith(const std::filesystem::path& file, CPsdDocument::LayerRoad road)
{
    CPsdDocument document;
    document.m_layerRoad = road;
    Loaded loaded;
    loaded.nCode = document.Load(CString::FromUtf8(file.string()));
    loaded.bBuiltFromLayers = document.m_bBuiltFromLayers;
    loaded.nHasRealMergedData = document.m_nHasRealMergedData;
    if (loaded.nCode == LoadResult::kOk && document.m_hBitmap != nullptr)
        loaded.pixels = BitmapPixels(document.m_hBitmap);
    return loaded;
}

// The mean difference over every pixel's red, green and blue.
double MeanDifference(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(int{GetRValue(a[i])} - int{GetRValue(b[i])}) +
               std::abs(int{GetGValue(a[i])} - int{GetGValue(b[i])}) +
               std::abs(int{GetBValue(a[i])} - int{GetBValue(b[i])});
    }
    return sum / (3.0 * static_cast<double>(a.size()));
}

std::vector<std::filesystem::path> CorpusFiles()
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kCorpus, error)) {
        if (entry.path().extension() == ".psd")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(LayerRoadOnTheCorpus, TakesTheRoadOnlyWhereTheFileHoldsNoRealComposite)
{
    const std::vector<std::filesystem::path> files = CorpusFiles();
    if (files.empty())
        GTEST_SKIP() << "the PSD corpus is not at " << kCorpus.string();
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        const Loaded usual = LoadWith(file, CPsdDocument::LayerRoad::kWithoutRealComposite);
        const Loaded placeholder = LoadWith(file, CPsdDocument::LayerRoad::kNever);
        if (usual.bBuiltFromLayers) {
            EXPECT_EQ(usual.nHasRealMergedData, 0);
            EXPECT_EQ(usual.nCode, LoadResult::kOk);
        } else {
            EXPECT_EQ(usual.nCode, placeholder.nCode);
            EXPECT_EQ(usual.pixels, placeholder.pixels);
        }
    }
}

// Files the compositor draws as their writer did: pixel layers only, and a
// composite that its writer flattened over white. The others (adjustment
// layers, shapes and fills, a composite left unflattened) are listed with
// their figures only.
const char* const kDrawnAsWritten[] = {
    "photoshop/1layer.psd",
    "photoshop/2layers.psd",
    "photoshop/16bit5x5.psd",
    "photoshop/gray0.psd",
    "other-writers/gimp_rgba8_rle.psd",
    "other-writers/imagemagick_1x37.psd",
    "other-writers/imagemagick_cmyk8_raw.psd",
    "other-writers/imagemagick_gray16_rle.psd",
    "other-writers/imagemagick_rgb16_rle.psd",
};

TEST(LayerRoadOnTheCorpus, DrawsLayersCloseToTheirRealComposite)
{
    const std::vector<std::filesystem::path> files = CorpusFiles();
    if (files.empty())
        GTEST_SKIP() << "the PSD corpus is not at " << kCorpus.string();
    std::printf("%-58s %10s\n", "file", "mean diff");
    for (const std::filesystem::path& file : files) {
        const Loaded composite = LoadWith(file, CPsdDocument::LayerRoad::kNever);
        const Loaded layers = LoadWith(file, CPsdDocument::LayerRoad::kAlways);
        if (composite.nCode != LoadResult::kOk || !layers.bBuiltFromLayers || composite.nHasRealMergedData == 0)
            continue;
        const std::string name = std::filesystem::relative(file, kCorpus).string();
        const double difference = MeanDifference(composite.pixels, layers.pixels);
        std::printf("%-58s %10.2f\n", name.c_str(), difference);
        for (const char* drawn : kDrawnAsWritten) {
            if (name == drawn) {
                EXPECT_LE(difference, 2.0) << name;
            }
        }
    }
}

} // namespace
