// The batch form of the Lab formula must give, for every pixel, the bytes
// of the exact per-pixel formula limited to 0..255: for the whole cube of
// 8-bit samples, for 16-bit samples, for Lab values outside the pictures'
// range, and through the pixel conversion's own loops.
#include "render/LabFast.h"

#include "tests/render/RenderFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

COLORREF Exact(int L, int a, int b)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    CPsdDocument::LabToRgb(L, a, b, red, green, blue);
    return render::LimitedRgb(red, green, blue);
}

// The pixel conversion's rule from samples to L, a and b at any depth.
COLORREF ExactFromSamples(std::uint32_t vL, std::uint32_t va, std::uint32_t vb, int depth)
{
    const double range = std::pow(2.0, depth);
    const double lightnessScale = 1.0 / (range * 0.01);
    const double chromaScale = 1.0 / (range * 0.00390625);
    return Exact(static_cast<int>(static_cast<double>(static_cast<float>(vL)) * lightnessScale),
                 static_cast<int>(static_cast<double>(static_cast<float>(va)) * chromaScale - 128.0),
                 static_cast<int>(static_cast<double>(static_cast<float>(vb)) * chromaScale - 128.0));
}

// All 16,777,216 triples of 8-bit samples, a plane of every a and b sample
// for each L sample. The exact colours of a plane are worked out once for
// each L they stand for.
TEST(LabFast, EveryEightBitTripleGivesTheExactFormulasBytes)
{
    std::vector<BYTE> samples(3 * 65536);
    for (int i = 0; i < 65536; ++i) {
        samples[3 * i + 1] = static_cast<BYTE>(i >> 8);
        samples[3 * i + 2] = static_cast<BYTE>(i & 0xFF);
    }
    std::vector<COLORREF> expected(65536);
    std::vector<COLORREF> colors(65536);
    int expectedL = -1;
    for (int v = 0; v < 256; ++v) {
        const int L = static_cast<int>(v * 0.390625);
        if (L != expectedL) {
            for (int i = 0; i < 65536; ++i)
                expected[i] = Exact(L, (i >> 8) - 128, (i & 0xFF) - 128);
            expectedL = L;
        }
        for (int i = 0; i < 65536; ++i)
            samples[3 * i] = static_cast<BYTE>(v);
        render::LabSamplesToLimitedColors(samples.data(), 3, 65536, colors.data());
        for (int i = 0; i < 65536; ++i)
            ASSERT_EQ(colors[i], expected[i]) << "samples " << v << ", " << (i >> 8) << ", " << (i & 0xFF);
    }
}

// The argument for the fast form needs every cube of fx, fy and fz far
// from the threshold of the straight part; the formula's own steps give
// them here.
TEST(LabFast, NoReachableCubeLiesNearTheThreshold)
{
    constexpr double kThreshold = 0.008856;
    double nearest = 1.0;
    for (int L = 0; L <= 100; ++L) {
        const double fy = (static_cast<double>(L) + 16.0) * 0.008620689655172414;
        for (int c = -128; c <= 127; ++c) {
            for (const double t : {fy, c * 0.002 + fy, fy - c * 0.005})
                nearest = std::min(nearest, std::fabs(std::pow(t, 3.0) - kThreshold) / kThreshold);
        }
    }
    EXPECT_GT(nearest, 5e-5);
}

// L 100 and values no picture gives (32-bit samples give L down to -50 and
// a, b down to -256) take the exact formula; a run that ends inside a
// group of eight keeps its pixels in place.
TEST(LabFast, ValuesOutsideThePicturesRangeAndShortRuns)
{
    std::vector<std::int32_t> L;
    std::vector<std::int32_t> a;
    std::vector<std::int32_t> b;
    for (const int l : {100, -1, -50, 101, 150})
        for (const int c : {-256, -129, -128, 0, 127, 128, 200}) {
            L.insert(L.end(), {l, l});
            a.insert(a.end(), {c, -c / 2});
            b.insert(b.end(), {-c / 3, c});
        }
    for (int count = 0; count <= static_cast<int>(L.size()); count += 7) {
        std::vector<COLORREF> colors(L.size(), 0xDEADBEEF);
        render::LabToLimitedColors(L.data(), a.data(), b.data(), count, colors.data());
        for (int i = 0; i < static_cast<int>(L.size()); ++i)
            ASSERT_EQ(colors[i], i < count ? Exact(L[i], a[i], b[i]) : 0xDEADBEEF)
                << "pixel " << i << " of " << count << ": " << L[i] << ", " << a[i] << ", " << b[i];
    }
}

// 16-bit pictures through the conversion: samples spread over the whole
// range, the ends and the halves among them, in rows longer than the
// batches and with a row that ends inside one.
TEST(LabFast, SixteenBitPicturesDrawAsTheExactFormula)
{
    constexpr std::int32_t kWidth = 301;
    constexpr std::int32_t kRows = 67;
    HandMadeDocument doc(9, 3, 16, kWidth, kRows);
    doc.MakeBitmap();
    ASSERT_NE(doc->m_hBitmap, nullptr);
    Samples samples;
    std::vector<COLORREF> expected;
    const std::uint32_t ends[] = {0, 1, 255, 256, 32767, 32768, 65279, 65535};
    std::uint32_t seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    for (int i = 0; i < kWidth * kRows; ++i) {
        std::uint32_t v[3];
        for (std::uint32_t& value : v)
            value = i % 5 == 0 ? ends[next() % 8] : next();
        for (const std::uint32_t value : v)
            samples.insert(samples.end(), {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value & 0xFF)});
        expected.push_back(ExactFromSamples(v[0], v[1], v[2], 16));
    }
    doc.Convert(samples);
    EXPECT_EQ(BitmapPixels(doc->m_hBitmap), expected);
}

// 8-bit pictures through the conversion, with and without a fourth
// channel: every pixel lands on its own place with its exact colour.
TEST(LabFast, EightBitPicturesDrawAsTheExactFormula)
{
    for (const std::int16_t channels : {3, 4}) {
        constexpr std::int32_t kWidth = 263;
        constexpr std::int32_t kRows = 5;
        HandMadeDocument doc(9, channels, 8, kWidth, kRows);
        doc.MakeBitmap();
        ASSERT_NE(doc->m_hBitmap, nullptr);
        Samples samples;
        std::vector<COLORREF> expected;
        for (int i = 0; i < kWidth * kRows; ++i) {
            const int v[4] = {(i * 7) % 256, (i * 13 + 5) % 256, (i * 29 + 11) % 256, i % 256};
            for (int c = 0; c < channels; ++c)
                samples.push_back(static_cast<BYTE>(v[c]));
            expected.push_back(ExactFromSamples(v[0], v[1], v[2], 8));
        }
        doc.Convert(samples);
        EXPECT_EQ(BitmapPixels(doc->m_hBitmap), expected) << channels << " channels";
    }
}

} // namespace
