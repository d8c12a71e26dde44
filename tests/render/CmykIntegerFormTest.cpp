// The conversion draws CMYK and multichannel pictures of 8 and 16 bits with
// the integer form of the CMYK formula; it must give the formula's integers
// for every pair of ink and black samples.
#include "psd/PsdDocument.h"
#include "render/CmykFormula.h"
#include "tests/render/RenderFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// One channel through the double formula, with the inks worked out from the
// samples as the conversion's rule states them.
int FormulaLevel(std::uint32_t inkSample, std::uint32_t blackSample, int depth, bool hasBlack)
{
    const double scale = 1.0 / std::pow(2.0, depth);
    const double ink = 1.0 - static_cast<double>(inkSample) * scale;
    const double black = hasBlack ? 1.0 - static_cast<double>(blackSample) * scale : 0.0;
    int red = 0;
    int green = 0;
    int blue = 0;
    CPsdDocument::CmykToRgb(ink, ink, ink, black, red, green, blue);
    return red;
}

// The picture drawn as the whole-block conversion draws it, or from its
// channels' planes, as a load that reads band by band draws it.
void Draw(HandMadeDocument& doc, const Samples& samples, std::int16_t channels, std::int32_t rows, bool fromPlanes)
{
    if (!fromPlanes) {
        doc.Convert(samples);
        return;
    }
    const std::size_t pixels = samples.size() / static_cast<std::size_t>(channels);
    std::vector<Samples> planes(static_cast<std::size_t>(channels), Samples(pixels));
    std::vector<const BYTE*> starts;
    for (std::size_t c = 0; c < planes.size(); ++c) {
        for (std::size_t i = 0; i < pixels; ++i)
            planes[c][i] = samples[i * planes.size() + c];
        starts.push_back(planes[c].data());
    }
    doc.ConvertPlanes(starts.data(), 0, rows);
}

const char* WayOf(bool fromPlanes)
{
    return fromPlanes ? "from the planes" : "from the block";
}

TEST(CmykIntegerForm, MatchesTheFormulaForEveryEightBitPair)
{
    for (std::uint32_t black = 0; black <= 256; ++black) {
        for (std::uint32_t ink = 0; ink < 256; ++ink) {
            const int formula = black < 256 ? FormulaLevel(ink, black, 8, true) : FormulaLevel(ink, 0, 8, false);
            ASSERT_EQ(render::CmykLevelFromSamples(ink, black, 8), formula) << "ink " << ink << ", black " << black;
            ASSERT_EQ(render::CmykLevelFromEightBitSamples(ink, black * 255), formula)
                << "ink " << ink << ", black " << black;
        }
    }
}

TEST(CmykIntegerForm, MatchesTheFormulaAtSixteenBits)
{
    // Every ink sample against black samples spread over the whole range,
    // the ends and the halves included.
    for (std::uint32_t black : {0u, 1u, 255u, 256u, 32767u, 32768u, 40000u, 65534u, 65535u})
        for (std::uint32_t ink = 0; ink < 65536; ++ink)
            ASSERT_EQ(render::CmykLevelFromSamples(ink, black, 16), FormulaLevel(ink, black, 16, true))
                << "ink " << ink << ", black " << black;
    for (std::uint32_t ink = 0; ink < 65536; ++ink)
        ASSERT_EQ(render::CmykLevelFromSamples(ink, 65536, 16), FormulaLevel(ink, 0, 16, false)) << "ink " << ink;
    for (std::uint32_t black = 0; black < 65536; black += 7)
        for (std::uint32_t ink = black % 13; ink < 65536; ink += 997)
            ASSERT_EQ(render::CmykLevelFromSamples(ink, black, 16), FormulaLevel(ink, black, 16, true))
                << "ink " << ink << ", black " << black;
}

// The conversion's own 8-bit loops, with and without black: one picture
// holds every pair of ink and black samples, a row for each black sample,
// the three inks of a pixel its ink sample, its next and the one after.
TEST(CmykIntegerForm, TheConversionDrawsEveryEightBitPairAsTheFormula)
{
    for (const auto& [hasBlack, fromPlanes] :
         {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}, std::pair{false, true}}) {
        SCOPED_TRACE(WayOf(fromPlanes));
        const std::int16_t channels = hasBlack ? 4 : 3;
        const std::int32_t rows = hasBlack ? 256 : 1;
        HandMadeDocument doc(hasBlack ? 4 : 7, channels, 8, 256, rows);
        doc.MakeBitmap();
        ASSERT_NE(doc->m_hBitmap, nullptr);
        Samples samples;
        std::vector<COLORREF> expected;
        for (std::uint32_t black = 0; black < static_cast<std::uint32_t>(rows); ++black) {
            for (std::uint32_t ink = 0; ink < 256; ++ink) {
                const std::uint32_t inks[3] = {ink, (ink + 1) % 256, (ink + 2) % 256};
                samples.insert(samples.end(),
                               {static_cast<BYTE>(inks[0]), static_cast<BYTE>(inks[1]), static_cast<BYTE>(inks[2])});
                if (hasBlack)
                    samples.push_back(static_cast<BYTE>(black));
                expected.push_back(RGB(FormulaLevel(inks[0], black, 8, hasBlack),
                                       FormulaLevel(inks[1], black, 8, hasBlack),
                                       FormulaLevel(inks[2], black, 8, hasBlack)));
            }
        }
        Draw(doc, samples, channels, rows, fromPlanes);
        EXPECT_EQ(BitmapPixels(doc->m_hBitmap), expected) << (hasBlack ? "CMYK" : "three inks");
    }
}

// Rows longer than the conversion's batches of pixels, and a row that ends
// inside a batch: every pixel still lands on its own place.
TEST(CmykIntegerForm, PixelsKeepTheirPlacesAcrossBatchesAndRows)
{
    for (const auto& [hasBlack, fromPlanes] :
         {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}, std::pair{false, true}}) {
        SCOPED_TRACE(WayOf(fromPlanes));
        const std::int16_t channels = hasBlack ? 4 : 3;
        constexpr std::int32_t kWidth = 300;
        constexpr std::int32_t kRows = 3;
        HandMadeDocument doc(hasBlack ? 4 : 7, channels, 8, kWidth, kRows);
        doc.MakeBitmap();
        ASSERT_NE(doc->m_hBitmap, nullptr);
        Samples samples;
        std::vector<COLORREF> expected;
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0xFF;
        };
        for (int i = 0; i < kWidth * kRows; ++i) {
            const std::uint32_t c = next(), m = next(), y = next(), k = hasBlack ? next() : 0;
            samples.insert(samples.end(), {static_cast<BYTE>(c), static_cast<BYTE>(m), static_cast<BYTE>(y)});
            if (hasBlack)
                samples.push_back(static_cast<BYTE>(k));
            expected.push_back(
                RGB(FormulaLevel(c, k, 8, hasBlack), FormulaLevel(m, k, 8, hasBlack), FormulaLevel(y, k, 8, hasBlack)));
        }
        Draw(doc, samples, channels, kRows, fromPlanes);
        EXPECT_EQ(BitmapPixels(doc->m_hBitmap), expected) << (hasBlack ? "CMYK" : "three inks");
    }
}

} // namespace
