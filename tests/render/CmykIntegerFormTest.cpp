// The conversion draws CMYK and multichannel pictures of 8 and 16 bits with
// the integer form of the CMYK formula; it must give the formula's integers
// for every pair of ink and black samples.
#include <gtest/gtest.h>

#include <cmath>

#include "psd/PsdDocument.h"
#include "render/CmykFormula.h"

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

TEST(CmykIntegerForm, MatchesTheFormulaForEveryEightBitPair)
{
    for (std::uint32_t black = 0; black < 256; ++black)
        for (std::uint32_t ink = 0; ink < 256; ++ink)
            ASSERT_EQ(render::CmykLevelFromSamples(ink, black, 8), FormulaLevel(ink, black, 8, true))
                << "ink " << ink << ", black " << black;
    for (std::uint32_t ink = 0; ink < 256; ++ink)
        ASSERT_EQ(render::CmykLevelFromSamples(ink, 256, 8), FormulaLevel(ink, 0, 8, false)) << "ink " << ink;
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

} // namespace
