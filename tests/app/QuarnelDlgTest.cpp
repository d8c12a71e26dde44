// The main dialog: construction, start-up, the layout for the screen's
// orientation on the handheld's screen and on one three times its size, the
// hidden picture markers and the ways the dialog ends.
#include "app/QuarnelDlg.h"

#include "app/QuarnelApp.h"
#include "app/resource.h"
#include "tests/app/DialogDriver.h"
#include "tests/app/LayoutTestModule.h"
#include "tests/app/TestScreens.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// How many times the handheld's screen sizes the tests name the screens
// are: a larger screen is a denser one, with larger dialog units.
struct ScreenScale {
    const char* name;
    int nTimes;
};

void PrintTo(const ScreenScale& scale, std::ostream* os)
{
    *os << scale.name;
}

constexpr ScreenScale kScales[] = {{"HandheldSize", 1}, {"ThreeTimesTheSize", 3}};

class QuarnelDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        m_pDlg = std::make_unique<CQuarnelDlg>();
        ASSERT_TRUE(m_pDlg->Create(IDD_MAIN));
        m_hDlg = m_pDlg->m_hWnd;
        ASSERT_NE(m_hDlg, nullptr);
    }

    // Turning or resizing the handheld's screen is resizing the window that
    // is the screen. A first step to another size makes sure the last one
    // is a change.
    void SetScreenPixels(int nWidth, int nHeight)
    {
        MoveWindow(m_hDlg, 0, 0, nWidth + 17, nHeight + 11, TRUE);
        MoveWindow(m_hDlg, 0, 0, nWidth, nHeight, TRUE);
    }
    // A size the tests name, at the test's scale.
    void SetScreen(int nWidth, int nHeight) { SetScreenPixels(m_nScale * nWidth, m_nScale * nHeight); }

    std::unique_ptr<CQuarnelDlg> m_pDlg;
    HWND m_hDlg = nullptr;
    int m_nScale = 1;
};

// The same tests on a screen of the handheld's size and on a larger one; the
// grown dialog must have larger dialog units, or it would test nothing new.
template <class Param> class QuarnelDlgScaled : public QuarnelDlgTest, public ::testing::WithParamInterface<Param> {
protected:
    void ScaleScreen(const ScreenScale& scale)
    {
        m_nScale = scale.nTimes;
        if (m_nScale == 1)
            return;
        const LONG before = DialogUnitsAcross(m_hDlg);
        SetScreen(240, 320);
        ASSERT_GE(2 * DialogUnitsAcross(m_hDlg), 5 * before);
    }
};

class QuarnelDlgOnScreen : public QuarnelDlgScaled<ScreenScale> {
protected:
    void SetUp() override
    {
        QuarnelDlgTest::SetUp();
        ScaleScreen(GetParam());
    }
};

TEST(QuarnelDlgConstruction, LoadsTheIconAndPaintsNothingYet)
{
    TestApplication();
    CQuarnelDlg dlg;
    EXPECT_NE(dlg.m_hIcon, nullptr);
    EXPECT_NE(dlg.m_nLoadResult, 0);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_P(QuarnelDlgOnScreen, InitDialogFillsTheScreenAndSetsBothIcons)
{
    RECT client{};
    GetClientRect(m_hDlg, &client);
    EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(client.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(m_hDlg, WM_GETICON, ICON_BIG, 0)), m_pDlg->m_hIcon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(m_hDlg, WM_GETICON, ICON_SMALL, 0)), m_pDlg->m_hIcon);
    EXPECT_TRUE(IsWindowVisible(m_hDlg));
}

struct ScreenCase {
    int nWidth;
    int nHeight;
    bool bPortrait;
};

std::string ScreenName(const ScreenCase& c)
{
    const char* shape = c.nWidth < c.nHeight ? "Portrait" : c.nWidth > c.nHeight ? "Landscape" : "Square";
    return shape + std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight);
}

void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << ScreenName(c);
}

class QuarnelDlgScreen : public QuarnelDlgScaled<std::tuple<ScreenScale, ScreenCase>> {
protected:
    void SetUp() override
    {
        QuarnelDlgTest::SetUp();
        ScaleScreen(std::get<0>(GetParam()));
    }
};

TEST_P(QuarnelDlgScreen, SizeChoosesTheTemplateByTheScreensShape)
{
    const ScreenCase& c = std::get<1>(GetParam());
    const int nWidth = m_nScale * c.nWidth;
    const int nHeight = m_nScale * c.nHeight;
    // Another size first.
    SetScreenPixels(nWidth + 40, nHeight + 40);
    // Marks that only the portrait template puts right.
    SetDlgItemTextW(m_hDlg, IDC_OPEN, u"x");
    SetDlgItemTextW(m_hDlg, IDC_ABOUT, u"x");
    MoveWindow(GetDlgItem(m_hDlg, IDC_ABOUT), 10, 10, 50, 50, TRUE);
    MoveWindow(GetDlgItem(m_hDlg, IDC_PICTURE_LIMIT), 20, 20, 50, 50, TRUE);
    const RECT before = DialogUnits(m_hDlg, 0, 0, 1000, 1000);

    SetScreen(c.nWidth, c.nHeight);
    // Where a control the template does not place is now: where the program
    // put it, in proportion to the new dialog units.
    const RECT after = DialogUnits(m_hDlg, 0, 0, 1000, 1000);
    const auto followed = [&](int x, int y, int cx, int cy) {
        return RECT{MulDiv(x, after.right, before.right), MulDiv(y, after.bottom, before.bottom),
                    MulDiv(x + cx, after.right, before.right), MulDiv(y + cy, after.bottom, before.bottom)};
    };

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), nWidth);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), nHeight);
    EXPECT_EQ(ControlRect(m_hDlg, IDC_OPEN), DialogUnits(m_hDlg, 7, 7, 35, 14));
    EXPECT_EQ(ControlRect(m_hDlg, IDC_PICTURE), DialogUnits(m_hDlg, 7, 25, 17, 15));
    EXPECT_EQ(ControlText(m_hDlg, IDC_OPEN), u"&Open");
    if (c.bPortrait) {
        EXPECT_EQ(ControlText(m_hDlg, IDC_ABOUT), u"&About");
        EXPECT_EQ(ControlRect(m_hDlg, IDC_ABOUT), DialogUnits(m_hDlg, 48, 7, 35, 14));
        EXPECT_EQ(ControlRect(m_hDlg, IDC_PICTURE_LIMIT), DialogUnits(m_hDlg, 132, 107, 17, 15));
    } else {
        EXPECT_EQ(ControlText(m_hDlg, IDC_ABOUT), u"x");
        EXPECT_TRUE(NearRect(ControlRect(m_hDlg, IDC_ABOUT), followed(10, 10, 50, 50)));
        EXPECT_TRUE(NearRect(ControlRect(m_hDlg, IDC_PICTURE_LIMIT), followed(20, 20, 50, 50)));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, QuarnelDlgScreen,
                         ::testing::Combine(::testing::ValuesIn(kScales),
                                            ::testing::Values(ScreenCase{240, 320, true}, ScreenCase{320, 240, false},
                                                              ScreenCase{300, 300, false})),
                         [](const ::testing::TestParamInfo<QuarnelDlgScreen::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    ScreenName(std::get<1>(info.param));
                         });

TEST_P(QuarnelDlgOnScreen, TurningToLandscapeMovesOnlyOpenAndPicture)
{
    SetScreen(240, 320);
    // Where the landscape template must put them back.
    MoveWindow(GetDlgItem(m_hDlg, IDC_OPEN), 100, 100, 10, 10, TRUE);
    MoveWindow(GetDlgItem(m_hDlg, IDC_PICTURE), 110, 110, 10, 10, TRUE);

    SetScreen(320, 240);

    // The same dialog-unit places as in portrait: the two the landscape
    // template lists put there by it, the two it does not list followed
    // from their portrait places, to within the pixel one more rounding
    // gives.
    EXPECT_EQ(ControlRect(m_hDlg, IDC_OPEN), DialogUnits(m_hDlg, 7, 7, 35, 14));
    EXPECT_EQ(ControlRect(m_hDlg, IDC_PICTURE), DialogUnits(m_hDlg, 7, 25, 17, 15));
    EXPECT_TRUE(NearRect(ControlRect(m_hDlg, IDC_PICTURE_LIMIT), DialogUnits(m_hDlg, 132, 107, 17, 15)));
    EXPECT_TRUE(NearRect(ControlRect(m_hDlg, IDC_ABOUT), DialogUnits(m_hDlg, 48, 7, 35, 14)));
    HWND hAbout = GetDlgItem(m_hDlg, IDC_ABOUT);
    EXPECT_TRUE(IsWindowVisible(hAbout));
    EXPECT_TRUE(platform::WidgetOf(hAbout)->isEnabled());
}

TEST_P(QuarnelDlgOnScreen, PictureMarkersAreNeverVisible)
{
    for (const ScreenCase c : {ScreenCase{240, 320, true}, ScreenCase{320, 240, false}, ScreenCase{240, 320, true}}) {
        SCOPED_TRACE(c.bPortrait ? "portrait" : "landscape");
        SetScreen(c.nWidth, c.nHeight);
        for (int id : {IDC_PICTURE, IDC_PICTURE_LIMIT}) {
            HWND hControl = GetDlgItem(m_hDlg, id);
            ASSERT_NE(hControl, nullptr);
            EXPECT_EQ(GetWindowLongW(hControl, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE), 0) << id;
            EXPECT_FALSE(IsWindowVisible(hControl)) << id;
        }
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(m_hDlg, IDC_OPEN)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(m_hDlg, IDC_ABOUT)));
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, QuarnelDlgOnScreen, ::testing::ValuesIn(kScales),
                         [](const ::testing::TestParamInfo<ScreenScale>& info) { return info.param.name; });

// Records, for every size message, whether the dialog's controls existed.
class CSizeProbeDlg : public CQuarnelDlg {
public:
    std::vector<bool> m_controlsAtSize;

protected:
    void OnSize(UINT nType, int cx, int cy)
    {
        m_controlsAtSize.push_back(::GetDlgItem(m_hWnd, IDC_OPEN) != nullptr);
        CQuarnelDlg::OnSize(nType, cx, cy);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSizeProbeDlg, CQuarnelDlg)
ON_WM_SIZE()
END_MESSAGE_MAP()

TEST(QuarnelDlgStart, SizeMessageBeforeTheControlsChangesNothing)
{
    TestApplication();
    CSizeProbeDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    ASSERT_FALSE(dlg.m_controlsAtSize.empty());
    EXPECT_FALSE(dlg.m_controlsAtSize.front());
    // The controls came out of the template all the same, and the later
    // relayouts put them where the screen's shape says.
    const bool portrait = GetSystemMetrics(SM_CYSCREEN) > GetSystemMetrics(SM_CXSCREEN);
    EXPECT_EQ(ControlRect(dlg.m_hWnd, IDC_OPEN), DialogUnits(dlg.m_hWnd, 7, 7, 35, 14));
    if (portrait) {
        EXPECT_EQ(ControlRect(dlg.m_hWnd, IDC_ABOUT), DialogUnits(dlg.m_hWnd, 48, 7, 35, 14));
    }
}

TEST(QuarnelDlgEnd, CloseButtonSendsOkAndEndsTheDialog)
{
    TestApplication();
    CQuarnelDlg dlg;
    QTimer::singleShot(0, [&dlg] { platform::WidgetOf(dlg.m_hWnd)->close(); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(QuarnelDlgEnd, EscapeCancels)
{
    TestApplication();
    CQuarnelDlg dlg;
    QTimer::singleShot(0, [&dlg] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(platform::WidgetOf(dlg.m_hWnd), &escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The desktop's shortcuts in the running dialog, pressed on the focused Open
// button or on the dialog itself.
struct ShortcutCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool bOnButton;
    bool bOpensFileDialog;
    int nResult; // what the dialog ended with, or kNotEnded
};

constexpr int kNotEnded = -2;

void PrintTo(const ShortcutCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuarnelDlgShortcut : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(QuarnelDlgShortcut, OpensOrClosesAsTheButtonsDo)
{
    const ShortcutCase& c = GetParam();
    TestApplication();
    CQuarnelDlg dlg;
    constexpr int kEndedByTheTest = 77;
    bool bFileDialog = false;
    bool bOwnedByTheDialog = false;
    bool bStillUp = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = platform::WidgetOf(dlg.m_hWnd);
        QWidget* target = c.bOnButton ? platform::WidgetOf(GetDlgItem(dlg.m_hWnd, IDC_OPEN)) : dialog;
        auto answer = [&, dialog](QFileDialog* shown) {
            bFileDialog = true;
            bOwnedByTheDialog = shown->parentWidget() == dialog;
            shown->reject();
        };
        // A file dialog that should not come is still answered, so that the
        // test fails rather than waits.
        if (c.bOpensFileDialog)
            WhenDialogShows<QFileDialog>(answer);
        else
            QTimer::singleShot(0, [answer] {
                if (QFileDialog* shown = FindShownDialog<QFileDialog>())
                    answer(shown);
            });
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QCoreApplication::sendEvent(target, &press);
        bStillUp = IsWindowVisible(dlg.m_hWnd) != FALSE;
        if (bStillUp)
            dlg.EndDialog(kEndedByTheTest);
    });
    const INT_PTR nResult = dlg.DoModal();
    EXPECT_EQ(bFileDialog, c.bOpensFileDialog);
    EXPECT_EQ(bOwnedByTheDialog, c.bOpensFileDialog);
    EXPECT_EQ(bStillUp, c.nResult == kNotEnded);
    EXPECT_EQ(nResult, c.nResult == kNotEnded ? kEndedByTheTest : c.nResult);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, QuarnelDlgShortcut,
    ::testing::Values(ShortcutCase{"CtrlOOpens", Qt::Key_O, Qt::ControlModifier, false, true, kNotEnded},
                      ShortcutCase{"CtrlOOnTheButtonOpens", Qt::Key_O, Qt::ControlModifier, true, true, kNotEnded},
                      ShortcutCase{"CtrlQCloses", Qt::Key_Q, Qt::ControlModifier, false, false, IDOK},
                      ShortcutCase{"CtrlWOnTheButtonCloses", Qt::Key_W, Qt::ControlModifier, true, false, IDOK},
                      ShortcutCase{"CtrlShiftQDoesNothing", Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, false,
                                   false, kNotEnded},
                      ShortcutCase{"PlainODoesNothing", Qt::Key_O, Qt::NoModifier, true, false, kNotEnded}),
    [](const ::testing::TestParamInfo<ShortcutCase>& info) { return info.param.name; });

TEST(QuarnelApp, InitInstanceRunsTheDialogAndEndsTheProcess)
{
    TestApplication();
    ASSERT_EQ(AfxGetApp(), &theApp);
    bool bMainIsTheDialog = false;
    QTimer::singleShot(0, [&bMainIsTheDialog] {
        CWnd* pMain = AfxGetMainWnd();
        bMainIsTheDialog = dynamic_cast<CQuarnelDlg*>(pMain) != nullptr && IsWindowVisible(pMain->m_hWnd);
        if (pMain != nullptr)
            platform::WidgetOf(pMain->m_hWnd)->close();
    });
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_TRUE(bMainIsTheDialog);
    EXPECT_EQ(std::u16string(theApp.m_pszRegistryKey), u"Local AppWizard-Generated Applications");
    // The dialog is gone: the application no longer points at it.
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

} // namespace
