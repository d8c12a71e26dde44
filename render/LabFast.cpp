// Lab to limited RGB for runs of pixels: the vector form where the
// processor has it (render/LabVectorForm.cpp, which also holds the argument
// for why its bytes are the exact formula's), else the exact formula.
#include "render/LabFast.h"

#include "psd/PsdDocument.h"
#include "render/LabVectorForm.h"

namespace render {

COLORREF ExactLabColor(std::int32_t L, std::int32_t a, std::int32_t b)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    CPsdDocument::LabToRgb(L, a, b, red, green, blue);
    return LimitedRgb(red, green, blue);
}

namespace {

void Colors(const std::int32_t* L, const std::int32_t* a, const std::int32_t* b, int count, bool bCheckRange,
            COLORREF* colors)
{
    if (count <= 0)
        return;
    if (LabVectorFormAvailable()) {
        LabVectorColors(L, a, b, count, bCheckRange, colors);
        return;
    }
    for (int i = 0; i < count; ++i)
        colors[i] = ExactLabColor(L[i], a[i], b[i]);
}

} // namespace

void LabToLimitedColors(const std::int32_t* L, const std::int32_t* a, const std::int32_t* b, int count,
                        COLORREF* colors)
{
    Colors(L, a, b, count, true, colors);
}

void LabSamplesToLimitedColors(const BYTE* pSamples, std::int64_t nStep, int count, COLORREF* colors)
{
    constexpr int kPiece = 256;
    std::int32_t L[kPiece];
    std::int32_t a[kPiece];
    std::int32_t b[kPiece];
    for (int done = 0; done < count; done += kPiece) {
        const int n = std::min(kPiece, count - done);
        const BYTE* p = pSamples + done * nStep;
        int i = nStep == 3 && LabVectorFormAvailable() ? UnpackThreeByteLabSamples(p, n, L, a, b) : 0;
        for (; i < n; ++i) {
            const BYTE* q = p + i * nStep;
            L[i] = (q[0] * 25) >> 6;
            a[i] = q[1] - 128;
            b[i] = q[2] - 128;
        }
        // Samples of 8 bits always give L 0..99 and a, b -128..127.
        Colors(L, a, b, n, false, colors + done);
    }
}

} // namespace render
