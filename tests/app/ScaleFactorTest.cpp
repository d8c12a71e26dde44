// On a desktop scaled by two (QT_SCALE_FACTOR=2, set before the process's
// Qt application is made) the picture is stretched into the device pixels
// themselves: a picture of just the drawn device size shows every one of
// its pixels once, no row or column doubled.
#include "app/QuarnelApp.h"
#include "app/QuarnelDlg.h"
#include "app/resource.h"
#include "platform/window/widgets.h"
#include "platform/window/window.h"
#include "tests/app/LayoutTestModule.h"
#include "tests/app/QtApplication.h"
#include "tests/support/PsdBuilder.h"
#include "tests/support/TempFile.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Set before main, so before any Qt application exists in this process.
const bool g_bScaled = qputenv("QT_SCALE_FACTOR", "2");

COLORREF Pattern(int x, int y)
{
    return RGB(x & 0xFF, y & 0xFF, ((x >> 8) + (y >> 8) * 16) & 0xFF);
}

Bytes PatternPsd(int w, int h)
{
    const auto size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    Bytes planes(3 * size);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x;
            const COLORREF c = Pattern(x, y);
            planes[at] = GetRValue(c);
            planes[size + at] = GetGValue(c);
            planes[2 * size + at] = GetBValue(c);
        }
    PsdFile file;
    file.header = HeaderBytes(3, static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(w), 8, 3);
    file.imageData = RawImageData(planes);
    return file.Build();
}

TEST(ScaleFactorTwo, ThePictureIsDrawnIntoDevicePixelsWithNoRowOrColumnRepeated)
{
    ASSERT_TRUE(g_bScaled);
    TestApplication();
    theApp.SetDefaultAppName(CString(u"quarnel"));
    CQuarnelDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    theApp.m_pMainWnd = &dlg;
    QWidget* widget = platform::WidgetOf(dlg.m_hWnd);
    ASSERT_EQ(widget->devicePixelRatioF(), 2.0);

    // A wide picture twice the drawn width across, and of an even height
    // that makes it drawn at twice its logical height: a 1:1 copy in device
    // pixels.
    const RECT origin = ControlRect(dlg.m_hWnd, IDC_PICTURE);
    const int W = ControlRect(dlg.m_hWnd, IDC_PICTURE_LIMIT).right;
    const int H = W * 3 / 4;
    TempFile file(PatternPsd(2 * W, 2 * H));
    ASSERT_TRUE(dlg.OpenFile(file.WidePath()));
    UpdateWindow(dlg.m_hWnd);

    const GdiBitmap* surface = platform::ClientSurface(dlg.m_hWnd);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->nWidth, 2 * widget->width());
    EXPECT_EQ(surface->nHeight, 2 * widget->height());
    int nWrong = 0;
    for (int y = 0; y < 2 * H; ++y)
        for (int x = 0; x < 2 * W; ++x) {
            const BYTE* pixel =
                surface->Row(2 * origin.top + y) + static_cast<std::size_t>(2 * origin.left + x) * surface->nPixelBytes;
            if (RGB(pixel[2], pixel[1], pixel[0]) != Pattern(x, y) && nWrong++ < 3)
                ADD_FAILURE() << "device pixel (" << x << "," << y << ") of the picture";
        }
    EXPECT_EQ(nWrong, 0);
    theApp.m_pMainWnd = nullptr;
    dlg.DestroyWindow();
}

} // namespace
