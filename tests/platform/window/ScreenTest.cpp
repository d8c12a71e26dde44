// The handheld's screen on a desktop: the window that is the screen gives it
// its size, and a larger window is a denser screen, with larger dialog
// units, dialog font and icons, for a program marked high-resolution aware.
#include "platform/window/window_p.h"
#include "tests/app/LayoutTestModule.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct DensityCase {
    const char* name;
    int nWidth, nHeight;
    int nQuarters;
};

void PrintTo(const DensityCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScreenDensityRule : public ::testing::TestWithParam<DensityCase> {};

// Against a handheld of 240 x 320.
TEST_P(ScreenDensityRule, IsTheSmallerFactorOverTheTurnedScreenInWholeQuarters)
{
    const DensityCase& c = GetParam();
    EXPECT_EQ(platform::ScreenDensityFor(QSize(c.nWidth, c.nHeight), QSize(240, 320)), c.nQuarters);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenDensityRule,
    ::testing::Values(DensityCase{"HandheldPortrait", 240, 320, 4}, DensityCase{"HandheldLandscape", 320, 240, 4},
                      DensityCase{"SmallerStaysAtTheHandhelds", 100, 50, 4},
                      DensityCase{"JustShortOfAQuarterMore", 299, 399, 4}, DensityCase{"AQuarterMore", 300, 400, 5},
                      DensityCase{"OnlyOneSideLargerIsNotDenser", 900, 240, 4},
                      DensityCase{"TwiceInPortrait", 480, 640, 8},
                      // Against 240 x 320 unturned this would be min(2.67, 1.5).
                      DensityCase{"LandscapeIsComparedWithTheTurnedScreen", 640, 480, 8},
                      DensityCase{"SquareIsLandscape", 640, 640, 8}, DensityCase{"Landscape900x700", 900, 700, 11},
                      DensityCase{"Landscape1000x800", 1000, 800, 12},
                      DensityCase{"NoOverflowOnAHugeWindow", 65535, 65535, 819}, DensityCase{"NoWindowAtAll", 0, 0, 4}),
    [](const ::testing::TestParamInfo<DensityCase>& info) { return info.param.name; });

TEST(ScreenDensityRule, AHandheldWithoutASideGivesItsOwnDensity)
{
    EXPECT_EQ(platform::ScreenDensityFor(QSize(900, 700), QSize(0, 320)), platform::kHandheldDensity);
}

// The minimum size of the screen window is the handheld's screen turned the
// way the window is: a portrait window may widen past its height and turn.
TEST(ScreenMinimum, IsTheHandheldsScreenTurnedLikeTheWindow)
{
    const QSize handheld(240, 320);
    EXPECT_EQ(platform::HandheldScreenTurnedLike(QSize(240, 320), handheld), QSize(240, 320));
    EXPECT_EQ(platform::HandheldScreenTurnedLike(QSize(300, 900), handheld), QSize(240, 320));
    EXPECT_EQ(platform::HandheldScreenTurnedLike(QSize(321, 320), handheld), QSize(320, 240));
    EXPECT_EQ(platform::HandheldScreenTurnedLike(QSize(500, 500), handheld), QSize(320, 240));
}

TEST(HighResolutionMarker, IsReadFromTheModulesResources)
{
    TestApplication();
    // The program's own resources carry it; the test templates do not.
    EXPECT_TRUE(platform::IsHighResolutionAware(GetModuleHandleW(nullptr)));
    EXPECT_FALSE(platform::IsHighResolutionAware(LayoutTestModule()));
}

// Everything that grows with the density, as one snapshot.
struct Densities {
    int nScreenWidth, nScreenHeight;
    int nIcon, nSmallIcon;
    LONG nBaseUnits;
    RECT mapped; // 4, 8 to 400, 800 dialog units
    double fPoints;
    RECT placed;

    bool operator==(const Densities& other) const
    {
        return nScreenWidth == other.nScreenWidth && nScreenHeight == other.nScreenHeight && nIcon == other.nIcon &&
               nSmallIcon == other.nSmallIcon && nBaseUnits == other.nBaseUnits && mapped == other.mapped &&
               fPoints == other.fPoints && placed == other.placed;
    }
};

Densities Snapshot(HWND dialog)
{
    return Densities{GetSystemMetrics(SM_CXSCREEN),
                     GetSystemMetrics(SM_CYSCREEN),
                     GetSystemMetrics(SM_CXICON),
                     GetSystemMetrics(SM_CXSMICON),
                     GetDialogBaseUnits(),
                     DialogUnits(dialog, 4, 8, 396, 792),
                     platform::WidgetOf(dialog)->font().pointSizeF(),
                     ControlRect(dialog, 10)};
}

class ScreenWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hDlg = CreateLayoutTestDialog();
        ASSERT_NE(m_hDlg, nullptr);
        // A place of the program's own, not its template's.
        MoveWindow(GetDlgItem(m_hDlg, 10), 10, 20, 40, 40, TRUE);
        platform::BecomeScreen(m_hDlg);
        m_handheld = platform::HandheldScreen();
        MoveWindow(m_hDlg, 0, 0, m_handheld.width(), m_handheld.height(), TRUE);
        m_start = Snapshot(m_hDlg);
    }
    void TearDown() override { DestroyWindow(m_hDlg); }

    HWND m_hDlg = nullptr;
    QSize m_handheld;
    Densities m_start{};
};

TEST_F(ScreenWindowTest, AtTheHandheldsSizeEverythingIsTheHandhelds)
{
    EXPECT_EQ(m_start.nScreenWidth, m_handheld.width());
    EXPECT_EQ(m_start.nScreenHeight, m_handheld.height());
    EXPECT_EQ(m_start.nIcon, 32);
    EXPECT_EQ(m_start.nSmallIcon, 16);
    EXPECT_EQ(m_start.fPoints, 8.0);
    EXPECT_EQ(m_start.placed, (RECT{10, 20, 50, 60}));
    const int unitX = LOWORD(static_cast<UINT_PTR>(m_start.nBaseUnits));
    const int unitY = HIWORD(static_cast<UINT_PTR>(m_start.nBaseUnits));
    EXPECT_EQ(m_start.mapped, (RECT{unitX, unitY, 100 * unitX, 100 * unitY}));
}

// Two and a half times the handheld's screen, turned: ten quarters.
TEST_F(ScreenWindowTest, ALargerWindowIsADenserScreenAndTheStartSizeComesBack)
{
    const int nWidth = (m_handheld.height() * 5 + 1) / 2;
    const int nHeight = (m_handheld.width() * 5 + 1) / 2;
    MoveWindow(m_hDlg, 0, 0, nWidth, nHeight, TRUE);
    const Densities grown = Snapshot(m_hDlg);

    EXPECT_EQ(grown.nScreenWidth, nWidth);
    EXPECT_EQ(grown.nScreenHeight, nHeight);
    EXPECT_EQ(grown.nIcon, 80);
    EXPECT_EQ(grown.nSmallIcon, 40);
    EXPECT_EQ(grown.fPoints, 20.0);
    const int unitX = LOWORD(static_cast<UINT_PTR>(m_start.nBaseUnits));
    const int unitY = HIWORD(static_cast<UINT_PTR>(m_start.nBaseUnits));
    EXPECT_EQ(grown.nBaseUnits, static_cast<LONG>(MAKELPARAM(static_cast<WORD>(MulDiv(unitX, 10, 4)),
                                                             static_cast<WORD>(MulDiv(unitY, 10, 4)))));
    // Dialog units in proportion, rounded once.
    EXPECT_EQ(grown.mapped, (RECT{MulDiv(unitX, 10, 4), MulDiv(unitY, 10, 4), 250 * unitX, 250 * unitY}));
    // What the program placed itself keeps its place relative to the dialog.
    EXPECT_EQ(grown.placed, (RECT{25, 50, 125, 150}));

    // A dialog made on the denser screen gets its dialog units.
    HWND other = CreateLayoutTestDialog();
    EXPECT_EQ(DialogUnits(other, 4, 8, 396, 792), grown.mapped);
    DestroyWindow(other);

    MoveWindow(m_hDlg, 0, 0, m_handheld.width(), m_handheld.height(), TRUE);
    EXPECT_EQ(Snapshot(m_hDlg), m_start);
}

TEST_F(ScreenWindowTest, ANewDensityOnlyAtTheNextQuarter)
{
    const int nWidth = (m_handheld.width() * 5 + 3) / 4;
    const int nHeight = (m_handheld.height() * 5 + 3) / 4;
    MoveWindow(m_hDlg, 0, 0, nWidth - 1, nHeight + 100, TRUE);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    MoveWindow(m_hDlg, 0, 0, nWidth, nHeight + 100, TRUE);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 40);
    EXPECT_EQ(platform::WidgetOf(m_hDlg)->font().pointSizeF(), 10.0);
}

TEST_F(ScreenWindowTest, WithoutTheScreenWindowTheScreenIsTheHandhelds)
{
    MoveWindow(m_hDlg, 0, 0, m_handheld.width() * 3, m_handheld.height() * 3, TRUE);
    ASSERT_EQ(GetSystemMetrics(SM_CXICON), 96);
    DestroyWindow(m_hDlg);
    m_hDlg = CreateLayoutTestDialog();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), m_handheld.width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), m_handheld.height());
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetDialogBaseUnits(), m_start.nBaseUnits);
    EXPECT_EQ(DialogUnits(m_hDlg, 4, 8, 396, 792), m_start.mapped);
}

} // namespace
