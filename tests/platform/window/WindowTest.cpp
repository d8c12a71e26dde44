// The window layer: dialogs built from their templates, message maps and
// their chaining, deferred moves, dialog units and painting.
#include "app/resource.h"
#include "platform/framework/afxwin.h"
#include "tests/app/LayoutTestModule.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Opening the layout test dialog must yield one child per template item, found by id. The item
// with id 0xFFFF is looked up like the others, and kinds are checked through the Qt class behind
// each handle.
TEST(DialogFromTemplate, BuildsEveryControlWithItsKindTextStyleAndPlace)
{
    HWND dialog = CreateLayoutTestDialog();
    ASSERT_NE(dialog, nullptr);
    struct Expected {
        int id;
        const char* kind;
        std::u16string text;
    };
    for (const Expected& e :
         {Expected{10, "QPushButton", u"One"}, Expected{11, "QLabel", u"Two"}, Expected{12, "QLabel", u""},
          Expected{13, "QLabel", u""}, Expected{14, "QListWidget", u""}, Expected{15, "QComboBox", u""},
          Expected{0xFFFF, "QLabel", u"Three"}}) {
        SCOPED_TRACE(e.id);
        HWND control = GetDlgItem(dialog, e.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetDlgCtrlID(control), e.id);
        EXPECT_TRUE(platform::WidgetOf(control)->inherits(e.kind));
        EXPECT_EQ(ControlText(dialog, e.id), e.text);
        EXPECT_NE(GetWindowLongW(control, GWL_STYLE) & static_cast<LONG>(WS_CHILD | WS_VISIBLE), 0);
        EXPECT_FALSE(platform::WidgetOf(control)->isHidden());
        EXPECT_EQ(GetParent(control), dialog);
    }
    // The template holds dialog units, so the expected pixel place is worked out from this
    // dialog's own font, not written as constants.
    EXPECT_EQ(ControlRect(dialog, 10), DialogUnits(dialog, 5, 5, 40, 14));
    EXPECT_EQ(ControlRect(dialog, 15), DialogUnits(dialog, 60, 50, 60, 40));
    // A non-zero answer means the static control holds an image handle; the icon and the bitmap
    // must already be attached when creation returns.
    EXPECT_NE(SendDlgItemMessageW(dialog, 12, STM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_NE(SendDlgItemMessageW(dialog, 13, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 14, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 15, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(GetDlgItem(dialog, 16), nullptr);
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(dialog));
}

// Every proper prefix of a real template is tried, from 0 bytes up to one byte short of the whole.
// Each must give a null handle, never a half-built dialog.
TEST(DialogFromTemplate, RefusesDamagedTemplates)
{
    TestApplication();
    const std::vector<BYTE> whole = TemplateBytes(LayoutTestModule(), 200);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // Exactly as long as the cut, so that a read past it is caught.
        std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        EXPECT_EQ(platform::CreateDialogFromTemplate(LayoutTestModule(), cut.data(), cut.size(), nullptr, nullptr, 0),
                  nullptr)
            << length;
    }
}

TEST(DialogUnits, FollowTheDialogFont)
{
    HWND dialog = CreateLayoutTestDialog();
    // Four horizontal units make one average character width and eight vertical units one
    // character height. So left and top come out as one character, right and bottom as exactly
    // two, with no rounding to disturb the doubling.
    RECT units{4, 8, 8, 16};
    ASSERT_TRUE(MapDialogRect(dialog, &units));
    EXPECT_GT(units.left, 0);
    EXPECT_GT(units.top, units.left); // a line is taller than a character is wide
    EXPECT_EQ(units.right, 2 * units.left);
    EXPECT_EQ(units.bottom, 2 * units.top);
    RECT notDialog{1, 1, 1, 1};
    // A button is a window but not a dialog, so it has no dialog units and the call must fail.
    EXPECT_FALSE(MapDialogRect(GetDlgItem(dialog, 10), &notDialog));
    DestroyWindow(dialog);

    // MulDiv rounds halves away from zero: 7*6/4 is 10.5 and gives 11, -5*6/4 is -7.5 and gives
    // -8. Division by zero and a result beyond 32 bits, such as 0x7FFFFFFF*2, both give -1.
    struct Case {
        int number, numerator, denominator, result;
    };
    for (const Case c : {Case{7, 6, 4, 11}, Case{5, 6, 4, 8}, Case{-5, 6, 4, -8}, Case{3, 1, 2, 2}, Case{1, 1, 0, -1},
                         Case{0x7FFFFFFF, 2, 1, -1}})
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result) << c.number << "*" << c.numerator;
}

TEST(DeferredMoves, TakeEffectTogetherWhenApplied)
{
    HWND dialog = CreateLayoutTestDialog();
    HWND button = GetDlgItem(dialog, 10);
    HWND label = GetDlgItem(dialog, 11);
    const RECT before = ControlRect(dialog, 10);
    HDWP batch = BeginDeferWindowPos(2);
    ASSERT_NE(batch, nullptr);
    // The handle returned replaces the old one, as the batch may be reallocated while it grows.
    batch = DeferWindowPos(batch, button, nullptr, 50, 60, 30, 20, SWP_NOZORDER);
    ASSERT_NE(batch, nullptr);
    batch = DeferWindowPos(batch, label, nullptr, 1, 2, 3, 4, SWP_NOZORDER);
    ASSERT_NE(batch, nullptr);
    // Queued moves must not show yet; the button keeps its place until EndDeferWindowPos.
    EXPECT_EQ(ControlRect(dialog, 10), before);
    // A null window is refused, but the batch keeps its two earlier moves and can still be
    // applied, so the result is not assigned to it.
    EXPECT_EQ(DeferWindowPos(batch, nullptr, nullptr, 0, 0, 1, 1, SWP_NOZORDER), nullptr);
    EXPECT_TRUE(EndDeferWindowPos(batch));
    // Moves take x, y, width and height, while the rectangle holds edges: 50+30 and 60+20 give 80
    // and 80.
    EXPECT_EQ(ControlRect(dialog, 10), (RECT{50, 60, 80, 80}));
    EXPECT_EQ(ControlRect(dialog, 11), (RECT{1, 2, 4, 6}));
    EXPECT_EQ(BeginDeferWindowPos(-1), nullptr);
    EXPECT_FALSE(EndDeferWindowPos(nullptr));
    DestroyWindow(dialog);
}

// A dialog on the program's portrait template that counts what reaches its
// handlers; IDOK and IDCANCEL go to CDialog's map further up the chain.
class CProbeDlg : public CDialog {
public:
    CProbeDlg() : CDialog(IDD_MAIN) {}

    int m_nSizes = 0;
    int m_nOpenClicks = 0;
    int m_nPaints = 0;
    // Chooses between black and gray, so a test can tell which paint left a pixel behind.
    bool m_bFillBlack = false;
    bool m_bDraw = true;

protected:
    void OnSize(UINT, int, int) { ++m_nSizes; }
    void OnOpen() { ++m_nOpenClicks; }
    void OnPaint()
    {
        // The paint DC is made before the early return because its lifetime brackets the paint:
        // construction begins it and erases if asked, destruction ends it. Without it the area
        // would stay invalid.
        CPaintDC dc(this);
        ++m_nPaints;
        if (!m_bDraw)
            return;
        // Pixel (5, 5) lies inside this square and (20, 5) outside it, which the painting test
        // relies on.
        const RECT area{0, 0, 10, 10};
        FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(m_bFillBlack ? BLACK_BRUSH : GRAY_BRUSH)));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_OPEN, &CProbeDlg::OnOpen)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(MessageMap, RoutesSizeClicksAndPaintAndChainsToTheBase)
{
    TestApplication();
    CProbeDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    // Creation may send more than one size message, so the count is only bounded here and then
    // taken as the base for the exact check below.
    EXPECT_GE(dlg.m_nSizes, 1);
    const int sizes = dlg.m_nSizes;
    MoveWindow(dlg.m_hWnd, 0, 0, 301, 203, TRUE);
    EXPECT_EQ(dlg.m_nSizes, sizes + 1);

    // The click enters through the Qt button, so this covers the whole way from the widget's
    // signal to the handler in the map.
    static_cast<QPushButton*>(platform::WidgetOf(GetDlgItem(dlg.m_hWnd, IDC_OPEN)))->click();
    EXPECT_EQ(dlg.m_nOpenClicks, 1);
    // About has no entry in this map: nothing handles it.
    static_cast<QPushButton*>(platform::WidgetOf(GetDlgItem(dlg.m_hWnd, IDC_ABOUT)))->click();
    EXPECT_EQ(dlg.m_nOpenClicks, 1);
    // Only a click notification reaches a BN_CLICKED entry.
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OPEN, 5), 0);
    EXPECT_EQ(dlg.m_nOpenClicks, 1);

    // Paints during creation are dropped from the count; UpdateWindow must then deliver the
    // pending one before it returns.
    dlg.m_nPaints = 0;
    UpdateWindow(dlg.m_hWnd);
    EXPECT_EQ(dlg.m_nPaints, 1);

    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(IsWindowVisible(dlg.m_hWnd));
}

// Reads one pixel of the window's client surface, whose bytes lie in blue, green, red order.
// Without a surface it gives CLR_INVALID; x and y are not checked and must lie inside the surface.
COLORREF SurfacePixel(HWND window, int x, int y)
{
    const GdiBitmap* surface = platform::ClientSurface(window);
    if (surface == nullptr)
        return CLR_INVALID;
    const BYTE* pixel = surface->Row(y) + static_cast<std::size_t>(x) * surface->nPixelBytes;
    return RGB(pixel[2], pixel[1], pixel[0]);
}

TEST(Painting, ErasesWhenAskedAndKeepsTheSurfaceOtherwise)
{
    TestApplication();
    CProbeDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    HWND window = dlg.m_hWnd;

    dlg.m_bFillBlack = true;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(SurfacePixel(window, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(SurfacePixel(window, 20, 5), RGB(255, 255, 255)); // the erased background

    // Without erasing, what the handler does not draw stays.
    dlg.m_bDraw = false;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(SurfacePixel(window, 5, 5), RGB(0, 0, 0));

    // With erasing, it goes; and the window shows the surface.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(SurfacePixel(window, 5, 5), RGB(255, 255, 255));
    dlg.m_bDraw = true;
    dlg.m_bFillBlack = false;
    InvalidateRect(window, nullptr, TRUE);
    // No UpdateWindow comes first, so grabbing the widget has to bring about the pending paint
    // itself. The gray square proves that it shows the new content and not the white left before.
    const QImage shown = platform::WidgetOf(window)->grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(128, 128, 128));
}

} // namespace
