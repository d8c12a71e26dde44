/*
 * Exercises the drawing layer: 24-bit bitmaps, the contexts they are selected into, and the
 * filling, pixel and stretching calls that draw through a context. Pixels are checked with
 * GetPixel, or in the raw store where row order or padding matters. Coordinates count from the
 * top, while the store keeps the bottom row first and pads rows to four bytes. A bitmap still
 * selected into a context cannot be deleted, so tests put the previous object back, or delete the
 * context, before deleting the bitmap.
 */
#include "platform/core/gdi.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The smallest description that CreateDIBSection takes, with the other fields zero. The two
// resolutions differ, so a mix-up of the axes would show.
BITMAPINFO Info24(LONG width, LONG height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biXPelsPerMeter = 2834;
    info.bmiHeader.biYPelsPerMeter = 11811;
    return info;
}

// A bitmap selected into a memory context of its own for the length of a test.
class Canvas {
public:
    // Nothing is checked here, so the sides must be ones that CreateDIBSection accepts. The
    // context's own placeholder is remembered for the destructor.
    Canvas(LONG width, LONG height)
    {
        const BITMAPINFO info = Info24(width, height);
        m_hBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        m_hdc = CreateCompatibleDC(nullptr);
        m_hPrevious = SelectObject(m_hdc, m_hBitmap);
    }
    ~Canvas()
    {
        // The order matters: DeleteObject refuses a bitmap that is still selected, so the
        // placeholder goes back first.
        SelectObject(m_hdc, m_hPrevious);
        DeleteDC(m_hdc);
        DeleteObject(m_hBitmap);
    }
    // A copy would hold the same handles, and both destructors would delete them.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return m_hdc; }
    HBITMAP Bitmap() const { return m_hBitmap; }
    // The whole pixel store, padding included.
    std::vector<BYTE> Memory() const
    {
        const BYTE* bits = m_hBitmap->pBits.get();
        return {bits, bits + m_hBitmap->nStride * static_cast<std::size_t>(m_hBitmap->nHeight)};
    }

private:
    HBITMAP m_hBitmap = nullptr;
    HDC m_hdc = nullptr;
    HGDIOBJ m_hPrevious = nullptr;
};

TEST(DibSection, KeepsTheHeaderAndStoresRowsBottomUpInFourByteRows)
{
    const BITMAPINFO info = Info24(3, 2);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    const BITMAPINFOHEADER& header = bitmap->header;
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, BI_RGB);
    EXPECT_EQ(header.biSizeImage, 0u);
    EXPECT_EQ(header.biXPelsPerMeter, 2834);
    EXPECT_EQ(header.biYPelsPerMeter, 11811);
    EXPECT_EQ(header.biClrUsed, 0u);
    EXPECT_EQ(header.biClrImportant, 0u);
    EXPECT_EQ(bitmap->nStride, 12u) << "9 bytes of pixels padded to 12";
    // The pointer handed out is the store itself, so what a caller writes there is what the bitmap
    // shows.
    EXPECT_EQ(bits, bitmap->pBits.get());

    // A new section is black, like fresh memory on the device.
    HDC hdc = CreateCompatibleDC(nullptr);
    // GetPixel reads through a context, so the bitmap has to be selected before its pixels can be
    // looked at.
    HGDIOBJ previous = SelectObject(hdc, bitmap);
    EXPECT_EQ(GetPixel(hdc, 2, 1), RGB(0, 0, 0));
    SelectObject(hdc, previous);
    DeleteDC(hdc);
    EXPECT_TRUE(DeleteObject(bitmap));
}

// A section made to be overwritten leaves its pixels to the caller but never
// its padding: the store is written out whole (as BMP rows), so no byte of
// it may be whatever the memory held before.
TEST(DibSection, MadeToBeOverwrittenClearsEveryRowsPadding)
{
    // These widths give every possible padding: 1, 2, 3, 0 and 1 bytes after 3, 6, 9, 12 and 15
    // bytes of pixels.
    for (const LONG width : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(width);
        const LONG height = 3;
        // Rounds up to a multiple of four by adding 3 and clearing the two lowest bits: for width
        // 2, 6 + 3 = 9 becomes 8.
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
        // Memory of the same size, dirtied and given back, as the allocator
        // may hand it out again.
        delete[] static_cast<BYTE*>(std::memset(new BYTE[stride * height], 0xAB, stride * height));
        const BITMAPINFO info = Info24(width, height);
        void* bits = nullptr;
        HBITMAP bitmap = platform::ReplaceDIBSectionToOverwrite(nullptr, &info, &bits);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bits, bitmap->pBits.get());
        EXPECT_EQ(bitmap->nStride, stride);
        // Looks at the padding and skips the pixels, whose contents are left open until the caller
        // writes them.
        for (LONG y = 0; y < height; ++y)
            for (std::size_t i = static_cast<std::size_t>(width) * 3; i < stride; ++i)
                EXPECT_EQ(bitmap->pBits[y * stride + i], 0) << "row " << y << ", byte " << i;
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    const BITMAPINFO flat = Info24(2, 0);
    // Its own address is just a value that is not null, so the null found afterwards must have
    // been written by the call.
    void* bits = &bits;
    EXPECT_EQ(platform::ReplaceDIBSectionToOverwrite(nullptr, &flat, &bits), nullptr)
        << "what CreateDIBSection refuses";
    EXPECT_EQ(bits, nullptr);
}

// A section made in place of a retiring bitmap takes the retiring one's
// store over only when it is of just the size needed and the bitmap could be
// deleted; the retiring bitmap is deleted as DeleteObject would, and the
// padding of the new rows is cleared even where the old picture's pixels lay.
TEST(DibSection, ReplacingTakesOverAStoreOfTheSameSizeOnly)
{
    // The sides of the old and the new bitmap, whether the old one is selected during the call,
    // and whether its store should be taken over.
    struct Case {
        const char* what;
        LONG oldWidth, oldHeight, newWidth, newHeight;
        bool selected;
        bool reused;
    };
    // Store sizes decide, not sides: 5 x 3 takes 16 * 3 = 48 bytes, 5 x 4 takes 64 and 4 x 3 takes
    // 36, while 2 x 6 and 3 x 4 both take 48.
    const Case cases[] = {
        {"same picture size", 5, 3, 5, 3, false, true},
        {"other sides, same store: 2 x 6 rows of 8 bytes, 3 x 4 rows of 12", 2, 6, 3, 4, false, true},
        {"larger", 5, 3, 5, 4, false, false},
        {"smaller", 5, 3, 4, 3, false, false},
        {"still selected into a context", 5, 3, 5, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BITMAPINFO oldInfo = Info24(c.oldWidth, c.oldHeight);
        void* oldBits = nullptr;
        HBITMAP old = platform::ReplaceDIBSectionToOverwrite(nullptr, &oldInfo, &oldBits);
        ASSERT_NE(old, nullptr);
        const std::size_t oldSize = old->nStride * static_cast<std::size_t>(c.oldHeight);
        // Marks every byte, padding too, so that anything left uncleared in a reused store is
        // visible.
        std::memset(oldBits, 0xAB, oldSize);
        HDC hdc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = c.selected ? SelectObject(hdc, old) : nullptr;

        const BITMAPINFO info = Info24(c.newWidth, c.newHeight);
        void* bits = nullptr;
        HBITMAP bitmap = platform::ReplaceDIBSectionToOverwrite(old, &info, &bits);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bits, bitmap->pBits.get());
        // The same address means that the store was taken over; a new store has another one.
        EXPECT_EQ(bits == oldBits, c.reused);
        EXPECT_EQ(bitmap->nWidth, c.newWidth);
        EXPECT_EQ(bitmap->nHeight, c.newHeight);
        EXPECT_EQ(bitmap->header.biXPelsPerMeter, 2834);
        const std::size_t rowBytes = static_cast<std::size_t>(c.newWidth) * 3;
        // Going from 2 x 6 to 3 x 4, the first new row is padded at bytes 9 to 11, where the
        // second old row (from byte 8) had pixels, so clearing the old padding alone would not do.
        for (LONG y = 0; y < c.newHeight; ++y)
            for (std::size_t i = rowBytes; i < bitmap->nStride; ++i)
                EXPECT_EQ(bitmap->pBits[y * bitmap->nStride + i], 0) << "row " << y << ", byte " << i;
        if (c.selected) {
            // As DeleteObject leaves it: whole, and still drawn into.
            EXPECT_EQ(old->pBits.get(), oldBits);
            EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(0xAB, 0xAB, 0xAB));
            // In this case the old bitmap outlived the call and is deleted here. In the others the
            // call has already deleted it, and its handle must not be used again.
            SelectObject(hdc, previous);
            EXPECT_TRUE(DeleteObject(old));
        }
        DeleteDC(hdc);
        EXPECT_TRUE(DeleteObject(bitmap));
    }

    // What cannot be made still retires the old bitmap; null retires nothing.
    const BITMAPINFO good = Info24(2, 2);
    HBITMAP old = platform::ReplaceDIBSectionToOverwrite(nullptr, &good, nullptr);
    const BITMAPINFO flat = Info24(2, 0);
    void* bits = &bits;
    // The old handle is finished with after this, although no new bitmap came back, so the test
    // does not delete it.
    EXPECT_EQ(platform::ReplaceDIBSectionToOverwrite(old, &flat, &bits), nullptr);
    EXPECT_EQ(bits, nullptr);
    HBITMAP fresh = platform::ReplaceDIBSectionToOverwrite(nullptr, &good, nullptr);
    EXPECT_NE(fresh, nullptr);
    EXPECT_TRUE(DeleteObject(fresh));
}

TEST(DibSection, RefusesWhatItCannotMake)
{
    // One request per row, each with a single property that the store cannot offer or a size that
    // it cannot hold.
    struct Case {
        const char* what;
        LONG width;
        LONG height;
        WORD bitCount;
        WORD planes;
        DWORD compression;
        UINT usage;
        HANDLE section;
    };
    // Its address serves as a handle and as a pointer that is not null; the value is not used.
    static int mapping = 0;
    // The sizes need wide arithmetic: 65536 rows of 65536 * 3 bytes are 3 * 2^32 bytes, which is 0
    // in 32 bits and would pass for a tiny picture.
    const Case cases[] = {
        {"zero width", 0, 2, 24, 1, BI_RGB, DIB_RGB_COLORS, nullptr},
        {"zero height", 2, 0, 24, 1, BI_RGB, DIB_RGB_COLORS, nullptr},
        {"negative width", -2, 2, 24, 1, BI_RGB, DIB_RGB_COLORS, nullptr},
        {"top-down", 2, -2, 24, 1, BI_RGB, DIB_RGB_COLORS, nullptr},
        {"too large for memory", INT_MAX, INT_MAX, 24, 1, BI_RGB, DIB_RGB_COLORS, nullptr},
        {"four gigabytes", 65536, 65536, 24, 1, BI_RGB, DIB_RGB_COLORS, nullptr},
        {"32 bits a pixel", 2, 2, 32, 1, BI_RGB, DIB_RGB_COLORS, nullptr},
        {"two planes", 2, 2, 24, 2, BI_RGB, DIB_RGB_COLORS, nullptr},
        {"compressed", 2, 2, 24, 1, 1, DIB_RGB_COLORS, nullptr},
        {"palette colours", 2, 2, 24, 1, BI_RGB, 1, nullptr},
        {"file mapping", 2, 2, 24, 1, BI_RGB, DIB_RGB_COLORS, &mapping},
    };
    for (const Case& c : cases) {
        BITMAPINFO info = Info24(c.width, c.height);
        info.bmiHeader.biBitCount = c.bitCount;
        info.bmiHeader.biPlanes = c.planes;
        info.bmiHeader.biCompression = c.compression;
        // Set to something other than null, so that each refusal is seen to clear it.
        void* bits = &mapping;
        EXPECT_EQ(CreateDIBSection(nullptr, &info, c.usage, &bits, c.section, 0), nullptr) << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    const BITMAPINFO info = Info24(2, 2);
    // An offset means a place within a file mapping, and there is none here.
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 4), nullptr) << "offset";
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr) << "no header";
}

TEST(DeviceContexts, TheScreenContextComesAndGoes)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    const BITMAPINFO info = Info24(1, 1);
    // The screen context is accepted as the reference for a new bitmap, even though it cannot hold
    // one.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(SelectObject(screen, bitmap), nullptr) << "the screen has no surface to select a bitmap into";
    HDC memory = CreateCompatibleDC(screen);
    EXPECT_NE(memory, nullptr);
    // The refusal leaves the memory context alive, which is why DeleteDC can still succeed on the
    // next line.
    EXPECT_EQ(ReleaseDC(nullptr, memory), 0) << "a memory context is not the screen's to release";
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(FillRect, PaintsWhiteWithRightAndBottomEdgesExclusive)
{
    Canvas canvas(4, 3);
    // Left, top, right, bottom: columns 1 and 2 of row 1, so two pixels turn white.
    const RECT inner = {1, 1, 3, 2};
    EXPECT_NE(FillRect(canvas.Dc(), &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = y == 1 && (x == 1 || x == 2);
            EXPECT_EQ(GetPixel(canvas.Dc(), x, y), inside ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
        }

    // A rectangle larger than the surface is clipped to it; the padding at
    // the end of each row (9 bytes of pixels in 12) stays.
    Canvas padded(3, 2);
    const RECT beyond = {-5, -5, 100, 100};
    FillRect(padded.Dc(), &beyond, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // GetPixel cannot reach the padding, so the bytes are read directly: two rows of 12, of which
    // the first 9 each are white.
    const std::vector<BYTE> memory = padded.Memory();
    ASSERT_EQ(memory.size(), 24u);
    for (std::size_t row = 0; row < 2; ++row)
        for (std::size_t byte = 0; byte < 12; ++byte)
            EXPECT_EQ(memory[row * 12 + byte], byte < 9 ? 255 : 0) << row << "," << byte;

    // Other stock brushes, and nothing from the hollow one.
    const RECT one = {0, 0, 1, 1};
    FillRect(canvas.Dc(), &one, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EXPECT_EQ(GetPixel(canvas.Dc(), 0, 0), RGB(128, 128, 128));
    // The grey from the fill before must still be there, which tells a fill that does nothing from
    // one that paints black.
    FillRect(canvas.Dc(), &one, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(GetPixel(canvas.Dc(), 0, 0), RGB(128, 128, 128));
}

TEST(SetPixel, RowZeroIsTheTopAndWritesOutsideChangeNothing)
{
    Canvas canvas(2, 2);
    EXPECT_EQ(SetPixel(canvas.Dc(), 1, 0, RGB(10, 20, 30)), RGB(10, 20, 30));
    const std::vector<BYTE> memory = canvas.Memory();
    // Bottom-up: the top row is stored last, blue first.
    const std::size_t topRow = canvas.Bitmap()->nStride;
    // Two pixels take 6 bytes, padded to 8, so the top row starts at byte 8 and its second pixel
    // at byte 11.
    EXPECT_EQ(memory[topRow + 3], 30);
    EXPECT_EQ(memory[topRow + 4], 20);
    EXPECT_EQ(memory[topRow + 5], 10);
    EXPECT_EQ(GetPixel(canvas.Dc(), 1, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(canvas.Dc(), 1, 1), RGB(0, 0, 0));

    // One step past each edge, then the ends of the int range, where working out an address before
    // checking the bounds would overflow.
    const int outside[][2] = {{-1, 0}, {2, 0}, {0, -1}, {0, 2}, {INT_MIN, 0}, {0, INT_MAX}, {INT_MAX, INT_MIN}};
    for (const auto& at : outside) {
        EXPECT_EQ(SetPixel(canvas.Dc(), at[0], at[1], RGB(255, 255, 255)), CLR_INVALID) << at[0] << "," << at[1];
        EXPECT_EQ(GetPixel(canvas.Dc(), at[0], at[1]), CLR_INVALID);
    }
    // Compares the whole store, because a stray write at x = 2 would fall into the row's padding,
    // out of GetPixel's sight.
    EXPECT_EQ(canvas.Memory(), memory);

    HDC empty = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetPixel(empty, 0, 0, RGB(1, 2, 3)), CLR_INVALID) << "a context with no bitmap draws nothing";
    EXPECT_EQ(SetPixel(nullptr, 0, 0, RGB(1, 2, 3)), CLR_INVALID);
    DeleteDC(empty);
}

TEST(SelectObject, ReturnsWhatItReplaced)
{
    const BITMAPINFO info = Info24(1, 1);
    HBITMAP first = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HBITMAP second = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC hdc = CreateCompatibleDC(nullptr);

    // A fresh context holds a placeholder bitmap of its own.
    HGDIOBJ placeholder = SelectObject(hdc, first);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_NE(placeholder, first);
    // Each call gives back the bitmap selected by the one before, which is how a caller learns
    // what to restore.
    EXPECT_EQ(SelectObject(hdc, second), first);
    // Marks the second bitmap while it is selected; the colour is looked for again through another
    // context below.
    SetPixel(hdc, 0, 0, RGB(9, 9, 9));
    EXPECT_EQ(SelectObject(hdc, placeholder), second);
    EXPECT_EQ(SetPixel(hdc, 0, 0, RGB(1, 1, 1)), CLR_INVALID) << "the placeholder has no pixels";

    // Brushes are swapped the same way; a context starts with the white one.
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    EXPECT_EQ(SelectObject(hdc, black), white);
    EXPECT_EQ(SelectObject(hdc, white), black);
    // Selecting nothing gives null back, as does asking for a stock object by an unknown number.
    EXPECT_EQ(SelectObject(hdc, nullptr), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);

    // The placeholder is selected again by now, so neither bitmap depends on this context.
    DeleteDC(hdc);
    HDC check = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(check, second);
    EXPECT_EQ(GetPixel(check, 0, 0), RGB(9, 9, 9)) << "the pixels belong to the bitmap, not the context";
    // Frees the second bitmap from the new context, so that both deletions below succeed.
    SelectObject(check, previous);
    DeleteDC(check);
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_TRUE(DeleteObject(second));
}

TEST(StretchBlt, EnlargesByTheNearestPixelAndShrinksByTheAverage)
{
    Canvas source(2, 2);
    // The red values are 1 + x + 2y, so each pixel tells where it came from.
    SetPixel(source.Dc(), 0, 0, RGB(1, 0, 0));
    SetPixel(source.Dc(), 1, 0, RGB(2, 0, 0));
    SetPixel(source.Dc(), 0, 1, RGB(3, 0, 0));
    SetPixel(source.Dc(), 1, 1, RGB(4, 0, 0));

    // Enlarged twice over, upright: each source pixel becomes a 2 x 2 block.
    Canvas large(4, 4);
    // Destination pixel (3, 2) comes from source (1, 1) and has red 1 + 1 + 2 = 4.
    EXPECT_TRUE(StretchBlt(large.Dc(), 0, 0, 4, 4, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(large.Dc(), x, y), RGB(1 + x / 2 + 2 * (y / 2), 0, 0)) << x << "," << y;

    // Shrunk to one pixel: the average of all four, 2.5 rounded up.
    Canvas small(3, 3);
    // (1 + 2 + 3 + 4) / 4 = 2.5, which gives 3. The target is the middle of a 3 x 3 surface, so
    // there are pixels on every side to stay black.
    EXPECT_TRUE(StretchBlt(small.Dc(), 1, 1, 1, 1, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(small.Dc(), 1, 1), RGB(3, 0, 0));
    EXPECT_EQ(GetPixel(small.Dc(), 0, 0), RGB(0, 0, 0)) << "nothing outside the destination rectangle";
    EXPECT_EQ(GetPixel(small.Dc(), 2, 2), RGB(0, 0, 0));

    // A destination partly or wholly off the surface is clipped, even at
    // the far ends of the coordinate range.
    EXPECT_TRUE(StretchBlt(small.Dc(), -1, -1, 2, 2, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(small.Dc(), 0, 0), RGB(4, 0, 0));
    // INT_MIN + INT_MAX is -1, so this rectangle ends before the surface begins. In the next call
    // the sum of start and size does not fit an int. Drawing nothing still counts as success.
    EXPECT_TRUE(StretchBlt(small.Dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(StretchBlt(small.Dc(), INT_MAX, INT_MAX, INT_MAX, INT_MAX, source.Dc(), 0, 0, 2, 2, SRCCOPY));

    // Refused, unlike the clipped calls: a destination without width, and then an operation other
    // than SRCCOPY.
    EXPECT_FALSE(StretchBlt(small.Dc(), 0, 0, 0, 1, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(small.Dc(), 0, 0, 1, 1, source.Dc(), 0, 0, 2, 2, 0));
}

TEST(DeleteObject, RefusesABitmapStillSelectedAndKeepsStockObjects)
{
    const BITMAPINFO info = Info24(1, 1);
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(hdc, bitmap);
    // The refusal must leave the bitmap whole, which the drawing on the next line shows.
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    EXPECT_EQ(SetPixel(hdc, 0, 0, RGB(5, 6, 7)), RGB(5, 6, 7)) << "and still usable";
    SelectObject(hdc, previous);
    EXPECT_TRUE(DeleteObject(bitmap));

    // Deleting a context releases what it held: the painter deletes its
    // context with the picture still selected, and the picture can then go.
    HBITMAP painted = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    // The context is used again after the first bitmap is gone, and this time nothing is put back
    // before it is deleted.
    SelectObject(hdc, painted);
    DeleteDC(hdc);
    EXPECT_TRUE(DeleteObject(painted));

    EXPECT_FALSE(DeleteObject(nullptr));
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    // Success is reported, but the same handle is still handed out afterwards, and the fill below
    // shows that it still paints white.
    EXPECT_TRUE(DeleteObject(white)) << "stock objects are never really deleted";
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
    Canvas canvas(1, 1);
    const RECT all = {0, 0, 1, 1};
    FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(white));
    EXPECT_EQ(GetPixel(canvas.Dc(), 0, 0), RGB(255, 255, 255));
}

} // namespace
