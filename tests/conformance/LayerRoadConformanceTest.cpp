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
// Layered documents of the project's own, made by other editors.
const std::filesystem::path kLayered = std::filesystem::path(QUARNEL_LAYERED_DIR);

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

std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& folder = kCorpus)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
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

// Prints the mean difference of each layered file's picture drawn from its
// layers from its real composite, and checks it where drawn(name) says the
// compositor draws what the file's writer drew.
template <typename Drawn> void CompareWithRealComposites(const std::filesystem::path& folder, Drawn drawn)
{
    std::printf("%-58s %10s\n", "file", "mean diff");
    for (const std::filesystem::path& file : CorpusFiles(folder)) {
        const Loaded composite = LoadWith(file, CPsdDocument::LayerRoad::kNever);
        const Loaded layers = LoadWith(file, CPsdDocument::LayerRoad::kAlways);
        if (composite.nCode != LoadResult::kOk || !layers.bBuiltFromLayers || composite.nHasRealMergedData == 0)
            continue;
        const std::string name = std::filesystem::relative(file, folder).string();
        const double difference = MeanDifference(composite.pixels, layers.pixels);
        std::printf("%-58s %10.2f%s\n", name.c_str(), difference, drawn(name) ? "" : "  (not checked)");
        if (drawn(name)) {
            EXPECT_LE(difference, 2.0) << name;
        }
    }
}

// Corpus files the compositor draws as their writer did. The others hold
// adjustment layers, 16-bit gradients dithered by their writer, or a
// composite its writer left unflattened over a transparent ground.
const char* const kDrawnAsWritten[] = {
    "photoshop/1layer.psd",
    "photoshop/2layers.psd",
    "photoshop/16bit5x5.psd",
    "photoshop/gray0.psd",
    "photoshop/gray1.psd",
    "photoshop/blend-modes_normal.psd",
    "photoshop/colormodes_4x4_8bit_rgb.psd",
    "photoshop/colormodes_4x4_8bit_rgba.psd",
    "photoshop/colormodes_4x4_8bit_cmyk.psd",
    "photoshop/colormodes_4x4_8bit_grayscale.psd",
    "other-writers/gimp_rgba8_rle.psd",
    "other-writers/imagemagick_1x37.psd",
    "other-writers/imagemagick_cmyk8_raw.psd",
    "other-writers/imagemagick_gray16_rle.psd",
    "other-writers/imagemagick_rgb16_rle.psd",
};

TEST(LayerRoadOnTheCorpus, DrawsLayersCloseToTheirRealComposite)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "the PSD corpus is not at " << kCorpus.string();
    CompareWithRealComposites(kCorpus, [](const std::string& name) {
        return std::find(std::begin(kDrawnAsWritten), std::end(kDrawnAsWritten), name) != std::end(kDrawnAsWritten);
    });
}

// GIMP's legacy hue, saturation, colour and value modes work in HSV and HSL,
// and its soft light has a formula of its own: its composite of those is not
// the one the layers' blend modes name.
TEST(LayerRoadOnGimpFiles, DrawsLayersCloseToTheirRealComposite)
{
    ASSERT_FALSE(CorpusFiles(kLayered).empty()) << "no layered files at " << kLayered.string();
    CompareWithRealComposites(kLayered, [](const std::string& name) {
        for (const char* own : {"_hue", "_saturation", "_color", "_value", "_softlight"}) {
            if (name.find(own) != std::string::npos)
                return false;
        }
        return true;
    });
}

} // namespace
