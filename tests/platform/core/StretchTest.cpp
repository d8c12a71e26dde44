// StretchBlt against a slow reference of what it should draw: averaged
// where it shrinks, nearest where it grows, an exact copy at 1:1; into a
// DIB section or a window's surface, at one or more device pixels a unit.
#include "pixels/ThreadPool.h"
#include "platform/core/gdi.h"
#include "tests/support/ForcedStretchKernel.h"
#include "tests/support/ReferenceStretch.h"

#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

COLORREF Detail(int x, int y)
{
    return RGB((x * 37 + y * 11) & 0xFF, (y * 53 + x * 3) & 0xFF, ((x ^ y) * 5 + 11) & 0xFF);
}

// One-pixel black and white columns.
COLORREF Stripes(int x, int)
{
    return x % 2 == 0 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

// A source bitmap filled from a pattern, selected into its own context.
struct Drawing {
    Drawing(HBITMAP bitmap) : hBitmap(bitmap), hdc(CreateCompatibleDC(nullptr)) { SelectObject(hdc, hBitmap); }
    ~Drawing()
    {
        DeleteDC(hdc);
        DeleteObject(hBitmap);
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    COLORREF At(int x, int y) const
    {
        const BYTE* pixel = hBitmap->Row(y) + static_cast<std::size_t>(x) * hBitmap->nPixelBytes;
        return RGB(pixel[2], pixel[1], pixel[0]);
    }

    HBITMAP hBitmap;
    HDC hdc;
};

HBITMAP Filled(int w, int h, COLORREF (*pattern)(int, int))
{
    HBITMAP bitmap = platform::CreateRgbBitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* pixel = bitmap->Row(y) + static_cast<std::size_t>(x) * 3;
            const COLORREF c = pattern(x, y);
            pixel[0] = GetBValue(c);
            pixel[1] = GetGValue(c);
            pixel[2] = GetRValue(c);
        }
    return bitmap;
}

struct StretchCase {
    const char* what;
    COLORREF (*pattern)(int, int);
    int sw, sh;         // the source bitmap
    int xs, ys, ws, hs; // the source rectangle
    int dw, dh;         // the destination, drawn at (1, 2) of a surface 2 larger each way
    bool bSurface;      // into a window's surface instead of a DIB section
};

TEST(StretchBlt, DrawsWhatTheReferenceDraws)
{
    const StretchCase cases[] = {
        {"1:1 is an exact copy", Detail, 13, 7, 0, 0, 13, 7, 13, 7, false},
        {"1:1 into a window's surface", Detail, 13, 7, 0, 0, 13, 7, 13, 7, true},
        {"halved both ways", Detail, 40, 30, 0, 0, 40, 30, 20, 15, false},
        {"a third, then not a whole factor", Detail, 31, 29, 0, 0, 31, 29, 10, 7, false},
        {"shrunk across, grown down", Detail, 50, 4, 0, 0, 50, 4, 9, 11, false},
        {"grown both ways", Detail, 5, 4, 0, 0, 5, 4, 17, 9, true},
        {"to one pixel", Detail, 9, 9, 0, 0, 9, 9, 1, 1, false},
        {"a source rectangle partly outside reads black", Detail, 20, 20, -5, 3, 25, 20, 7, 6, false},
        {"part of the source", Detail, 30, 30, 4, 6, 20, 10, 6, 4, true},
        {"a divisor past 2^28, mostly outside the source", Detail, 8, 8, 0, 0, 20000, 14000, 3, 2, false},
        {"large enough for several threads", Detail, 2400, 1800, 0, 0, 2400, 1800, 333, 250, true},
        // Into a window's surface the average works sixteen destination
        // rows and a piece of columns at a time: rows left over, rows and
        // columns that read nothing, pieces cut inside a column.
        {"a source partly outside, into a surface", Detail, 20, 20, -5, 3, 25, 20, 7, 6, true},
        {"shrunk across, grown down, into a surface", Detail, 50, 4, 0, 0, 50, 4, 9, 35, true},
        {"grown across, shrunk down, into a surface", Detail, 4, 50, 0, 0, 4, 50, 21, 9, true},
        {"rows wider than a piece of sums", Detail, 11000, 40, 0, 0, 11000, 40, 37, 19, true},
        {"a column wider than a piece of columns", Detail, 2000, 20, 0, 0, 2000, 20, 3, 17, true},
        {"more source rows a row than 16 bits add", Detail, 10, 600, 0, 0, 10, 600, 3, 2, true},
        {"a divisor past 2^28 into a surface", Detail, 8, 8, 0, 0, 20000, 14000, 3, 2, true},
        {"row weights past 16 bits into a surface", Detail, 3, 40000, 0, 0, 3, 40000, 2, 33000, true},
        // With AVX-512's byte permutes the average works a destination row
        // at a time, fifteen values from 128 bytes of each source row:
        // the most pixels that reach, rows read past a vector's end, rows
        // outside the source, and a row of groups with some left over.
        {"nearly eight source pixels across, nine down", Detail, 79, 89, 0, 0, 79, 89, 10, 10, true},
        {"just past what a permute reaches", Detail, 95, 95, 0, 0, 95, 95, 10, 10, true},
        {"rows that end inside a vector's bytes", Detail, 101, 13, 0, 0, 101, 13, 23, 3, true},
        {"rows outside the source, into a surface", Detail, 20, 20, 2, -30, 20, 50, 7, 10, true},
        {"a row of groups and some left over", Detail, 1000, 30, 0, 0, 1000, 30, 333, 9, true},
    };
    // Each of the processor's ways of averaging into a surface draws the
    // same (pixels/ResampleTest.cpp runs each on its own over the room's
    // table of cases).
    for (const pixels::StretchKernel kernel : pixels::kEveryStretchKernel) {
        const CForcedStretchKernel force(kernel);
        SCOPED_TRACE(std::string(pixels::KernelName(kernel)));
        for (const StretchCase& c : cases) {
            SCOPED_TRACE(c.what);
            Drawing source(Filled(c.sw, c.sh, c.pattern));
            Drawing dest(c.bSurface ? platform::ResizeSurface(nullptr, c.dw + 2, c.dh + 2)
                                    : platform::CreateRgbBitmap(c.dw + 2, c.dh + 2));
            const RECT all{0, 0, c.dw + 2, c.dh + 2};
            FillRect(dest.hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            ASSERT_TRUE(StretchBlt(dest.hdc, 1, 2, c.dw, c.dh, source.hdc, c.xs, c.ys, c.ws, c.hs, SRCCOPY));
            int nWrong = 0;
            for (int y = 0; y < c.dh + 2; ++y)
                for (int x = 0; x < c.dw + 2; ++x) {
                    const bool inside = x >= 1 && x < c.dw + 1 && y >= 2 && y < c.dh + 2;
                    const COLORREF wanted = inside ? ReferenceStretch(c.pattern, c.xs, c.ys, c.ws, c.hs, x - 1, y - 2,
                                                                      c.dw, c.dh, c.sw, c.sh)
                                                   : RGB(255, 255, 255);
                    if (dest.At(x, y) != wanted && nWrong++ < 3)
                        ADD_FAILURE() << "(" << x << "," << y << "): 0x" << std::hex << dest.At(x, y) << " not 0x"
                                      << wanted;
                }
            EXPECT_EQ(nWrong, 0);
            for (int y = 0; c.bSurface && y < c.dh + 2; ++y)
                EXPECT_EQ(dest.hBitmap->Row(y)[3], 0xFF) << "the fourth byte of a surface pixel stays 255";
        }
    }
}

// A large stretch shares its rows with the process's pool. Made from every
// pool thread at once, none of them can wait on a helper that never starts,
// and each draws what the same stretch draws alone.
TEST(StretchBlt, FinishesWhenEveryPoolThreadStretchesAtOnce)
{
    Drawing source(Filled(2400, 1800, Detail));
    const auto stretch = [&source] {
        auto dest = std::make_unique<Drawing>(platform::CreateRgbBitmap(333, 250));
        StretchBlt(dest->hdc, 0, 0, 333, 250, source.hdc, 0, 0, 2400, 1800, SRCCOPY);
        return dest;
    };
    const auto alone = stretch();
    pixels::CThreadPool& pool = pixels::CThreadPool::Process();
    std::vector<std::shared_ptr<std::packaged_task<std::unique_ptr<Drawing>()>>> tasks;
    std::vector<std::future<std::unique_ptr<Drawing>>> drawn;
    for (unsigned t = 0; t < pool.Size() + 1; ++t) {
        tasks.push_back(std::make_shared<std::packaged_task<std::unique_ptr<Drawing>()>>(stretch));
        drawn.push_back(tasks.back()->get_future());
        if (!pool.Post([task = tasks.back()] { (*task)(); }))
            (*tasks.back())();
    }
    for (auto& result : drawn) {
        const auto dest = result.get();
        for (int y = 0; y < 250; y += 7)
            for (int x = 0; x < 333; x += 5)
                ASSERT_EQ(dest->At(x, y), alone->At(x, y)) << "(" << x << "," << y << ")";
    }
}

// Dotted lines are what sampling leaves of fine detail: averaged, one-pixel
// stripes become an even gray at every reduction.
TEST(StretchBlt, StripesShrinkToEvenGray)
{
    const struct {
        const char* what;
        int sw, dw;
        int nLow, nHigh; // the band every pixel lies in
    } cases[] = {
        {"by two", 300, 150, 127, 128},
        {"by three", 300, 100, 85, 170},
        {"by two and a half", 300, 120, 102, 153},
        {"by four", 300, 75, 127, 128},
        {"by nearly eight", 301, 38, 111, 145},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing source(Filled(c.sw, 6, Stripes));
        Drawing dest(platform::CreateRgbBitmap(c.dw, 2));
        ASSERT_TRUE(StretchBlt(dest.hdc, 0, 0, c.dw, 2, source.hdc, 0, 0, c.sw, 6, SRCCOPY));
        long sum = 0;
        for (int x = 0; x < c.dw; ++x) {
            const int gray = GetRValue(dest.At(x, 1));
            sum += gray;
            EXPECT_GE(gray, c.nLow) << "column " << x;
            EXPECT_LE(gray, c.nHigh) << "column " << x;
            EXPECT_EQ(dest.At(x, 1), RGB(gray, gray, gray));
        }
        EXPECT_NEAR(static_cast<double>(sum) / c.dw, 127.5, 2.0);
    }
}

// On a desktop of two device pixels a unit the picture is stretched into
// the device pixels themselves: a 1:1 copy of an 8 x 8 source into 4 x 4
// units repeats no row or column.
TEST(StretchBlt, AScaledContextDrawsIntoDevicePixels)
{
    Drawing source(Filled(8, 8, Detail));
    Drawing dest(platform::ResizeSurface(nullptr, 12, 12));
    platform::SetContextScale(dest.hdc, 2.0);
    const RECT all{0, 0, 6, 6};
    FillRect(dest.hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(StretchBlt(dest.hdc, 1, 1, 4, 4, source.hdc, 0, 0, 8, 8, SRCCOPY));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 2 && y < 10;
            EXPECT_EQ(dest.At(x, y), inside ? Detail(x - 2, y - 2) : RGB(255, 255, 255)) << x << "," << y;
        }
    // A unit's pixel covers its device pixels; it reads back from its corner.
    EXPECT_EQ(SetPixel(dest.hdc, 5, 0, RGB(9, 8, 7)), RGB(9, 8, 7));
    for (const auto& at : {std::pair{10, 0}, std::pair{11, 0}, std::pair{10, 1}, std::pair{11, 1}})
        EXPECT_EQ(dest.At(at.first, at.second), RGB(9, 8, 7));
    EXPECT_EQ(GetPixel(dest.hdc, 5, 0), RGB(9, 8, 7));
    EXPECT_EQ(SetPixel(dest.hdc, 6, 0, RGB(1, 1, 1)), CLR_INVALID) << "outside the surface";
}

TEST(ResizeSurface, KeepsItsStoreWhileTheSizeFits)
{
    HBITMAP surface = platform::ResizeSurface(nullptr, 100, 50);
    ASSERT_NE(surface, nullptr);
    const BYTE* store = surface->pBits.get();
    surface = platform::ResizeSurface(surface, 101, 51);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->pBits.get(), store) << "a pixel larger fits the room kept";
    EXPECT_EQ(surface->nWidth, 101);
    EXPECT_EQ(surface->nStride, 404u);
    EXPECT_TRUE(surface->bTopDown);
    EXPECT_EQ(platform::ResizeSurface(surface, 0, 10), nullptr) << "no size, no surface";
    EXPECT_EQ(platform::ResizeSurface(nullptr, 1 << 30, 1 << 30), nullptr);
    surface = platform::ResizeSurface(nullptr, 10, 10);
    surface = platform::ResizeSurface(surface, 400, 300);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->nHeight, 300);
    DeleteObject(surface);
}

} // namespace
