#include "imagefile/PngRowFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace imagefile {

namespace {

// Picture row y in red-green-blue order.
void RgbRow(const pixels::Picture& picture, std::int32_t y, std::uint8_t* rgb)
{
    const std::uint8_t* bgr = picture.Row(y);
    const std::size_t width = static_cast<std::size_t>(picture.nWidth);
    for (std::size_t x = 0; x < width; ++x) {
        rgb[x * 3 + 0] = bgr[x * 3 + 2];
        rgb[x * 3 + 1] = bgr[x * 3 + 1];
        rgb[x * 3 + 2] = bgr[x * 3 + 0];
    }
}

// Each filter reads the row x, the row above b (zeros for the top row) and
// writes n bytes to out; a and c, the bytes one pixel (3 bytes) to the left,
// are 0 for the first pixel.
constexpr std::size_t kPixelBytes = 3;

void FilterSub(const std::uint8_t* x, const std::uint8_t*, std::size_t n, std::uint8_t* out)
{
    for (std::size_t i = 0; i < kPixelBytes; ++i)
        out[i] = x[i];
    for (std::size_t i = kPixelBytes; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(x[i] - x[i - kPixelBytes]);
}

void FilterUp(const std::uint8_t* x, const std::uint8_t* b, std::size_t n, std::uint8_t* out)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(x[i] - b[i]);
}

void FilterAverage(const std::uint8_t* x, const std::uint8_t* b, std::size_t n, std::uint8_t* out)
{
    for (std::size_t i = 0; i < kPixelBytes; ++i)
        out[i] = static_cast<std::uint8_t>(x[i] - (b[i] >> 1));
    for (std::size_t i = kPixelBytes; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(x[i] - ((x[i - kPixelBytes] + b[i]) >> 1));
}

// The predictor as the format defines it, written without branches so that
// the loop vectorises: the nearest of a, b and c to a + b - c, ties going
// to a, then b.
// In 16 bits, which the vector units hold twice as many of as 32.
inline std::int16_t PaethPredictor(std::int16_t a, std::int16_t b, std::int16_t c)
{
    const auto Abs = [](int v) { return static_cast<std::int16_t>(v < 0 ? -v : v); };
    const std::int16_t pa = Abs(b - c);
    const std::int16_t pb = Abs(a - c);
    const std::int16_t pc = Abs(a + b - 2 * c);
    const std::int16_t bOrC = pb <= pc ? b : c;
    return pa <= pb && pa <= pc ? a : bOrC;
}

void FilterPaeth(const std::uint8_t* x, const std::uint8_t* b, std::size_t n, std::uint8_t* out)
{
    for (std::size_t i = 0; i < kPixelBytes; ++i)
        out[i] = static_cast<std::uint8_t>(x[i] - b[i]); // a = c = 0: the predictor is b
    for (std::size_t i = kPixelBytes; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(x[i] - PaethPredictor(x[i - kPixelBytes], b[i], b[i - kPixelBytes]));
}

// Sum of the bytes taken as signed values, without sign. Added in 32 bits
// a stretch at a time, which vectorises, then into the whole.
std::size_t Cost(const std::uint8_t* bytes, std::size_t n)
{
    constexpr std::size_t kStretch = 1 << 16; // 128 each at most: no overflow
    std::size_t sum = 0;
    for (std::size_t start = 0; start < n; start += kStretch) {
        const std::size_t end = std::min(n, start + kStretch);
        std::uint32_t part = 0;
        for (std::size_t i = start; i < end; ++i) {
            const int value = static_cast<signed char>(bytes[i]);
            part += static_cast<std::uint32_t>(value < 0 ? -value : value);
        }
        sum += part;
    }
    return sum;
}

using FilterFunction = void (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint8_t*);

void FilterNone(const std::uint8_t* x, const std::uint8_t*, std::size_t n, std::uint8_t* out)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = x[i];
}

constexpr FilterFunction kFilters[5] = {FilterNone, FilterSub, FilterUp, FilterAverage, FilterPaeth};

// Filters one row into out (type byte included), choosing as told; scratch
// holds 5 * n bytes for the trial rows of a per-row choice.
void FilterRow(PngFilterChoice choice, const std::uint8_t* x, const std::uint8_t* b, std::size_t n,
               std::uint8_t* scratch, std::uint8_t* out)
{
    if (choice != PngFilterChoice::PerRow) {
        const PngFilter type = choice == PngFilterChoice::AlwaysUp ? PngFilter::Up : PngFilter::Paeth;
        out[0] = static_cast<std::uint8_t>(type);
        kFilters[static_cast<int>(type)](x, b, n, out + 1);
        return;
    }
    int best = 0;
    std::size_t bestCost = 0;
    for (int type = 0; type < 5; ++type) {
        std::uint8_t* trial = scratch + static_cast<std::size_t>(type) * n;
        kFilters[type](x, b, n, trial);
        const std::size_t cost = Cost(trial, n);
        if (type == 0 || cost < bestCost) {
            best = type;
            bestCost = cost;
        }
    }
    out[0] = static_cast<std::uint8_t>(best);
    const std::uint8_t* chosen = scratch + static_cast<std::size_t>(best) * n;
    for (std::size_t i = 0; i < n; ++i)
        out[i + 1] = chosen[i];
}

} // namespace

std::size_t FilteredPngRowSize(const pixels::Picture& picture)
{
    return 1 + static_cast<std::size_t>(picture.nWidth) * kPixelBytes;
}

std::size_t FilteredPngSize(const pixels::Picture& picture)
{
    return static_cast<std::size_t>(picture.nHeight) * FilteredPngRowSize(picture);
}

std::size_t PngFilterScratchSize(std::int32_t width)
{
    return static_cast<std::size_t>(width) * kPixelBytes * 7;
}

void FilterPngRows(const pixels::Picture& picture, PngFilterChoice choice, std::int32_t firstRow, std::int32_t endRow,
                   std::uint8_t* scratch, std::uint8_t* out)
{
    const std::size_t n = static_cast<std::size_t>(picture.nWidth) * kPixelBytes;
    // This row and the one above in picture order, then the trials.
    std::uint8_t* current = scratch;
    std::uint8_t* above = current + n;
    std::uint8_t* trials = above + n;
    if (firstRow > 0)
        RgbRow(picture, firstRow - 1, above);
    else
        std::fill(above, above + n, std::uint8_t{0});
    for (std::int32_t y = firstRow; y < endRow; ++y) {
        RgbRow(picture, y, current);
        FilterRow(choice, current, above, n, trials, out + static_cast<std::size_t>(y - firstRow) * (n + 1));
        std::swap(current, above);
    }
}

} // namespace imagefile
