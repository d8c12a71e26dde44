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
    double fX, fY;
};

void PrintTo(const DensityCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScreenDensityRule : public ::testing::TestWithParam<DensityCase> {};

// Against a handheld of 240 x 320, 1.5 pixels a unit across and 320 / 197 a
// unit down: in portrait the handheld's screen stretched to the window; in
// landscape 150 units down, and 160 across unless a unit across would be
// wider than 1.1 units down (1.1 x height / 225 pixels).
TEST_P(ScreenDensityRule, StretchesTheHandheldsScreenToTheWindowInBothDirections)
{
    const DensityCase& c = GetParam();
    const platform::Density density = platform::ScreenDensityFor(QSize(c.nWidth, c.nHeight), QSize(240, 320));
    EXPECT_NEAR(density.fX, c.fX, 1e-9);
    EXPECT_NEAR(density.fY, c.fY, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenDensityRule,
    ::testing::Values(DensityCase{"HandheldPortrait", 240, 320, 1, 1}, DensityCase{"TwiceInPortrait", 480, 640, 2, 2},
                      DensityCase{"TallPortraitEachWayOnItsOwn", 300, 900, 1.25, 2.8125},
                      DensityCase{"OnePixelMoreIsDenserAlready", 241, 320, 241.0 / 240, 1},
                      DensityCase{"SmallerStaysAtTheHandhelds", 100, 50, 1, 1},
                      DensityCase{"LandscapeWhereTheWidthBinds", 1000, 990, 1000.0 / 240, 990.0 * 197 / 48000},
                      DensityCase{"LandscapeWhereTheUnitsShapeBinds", 1500, 1000, 1100.0 / 225, 1000.0 * 197 / 48000},
                      DensityCase{"SquareIsLandscape", 640, 640, 640.0 / 240, 640.0 * 197 / 48000},
                      DensityCase{"NoOverflowOnAHugeWindow", 65535, 65535, 65535.0 / 240, 65535.0 * 197 / 48000},
                      DensityCase{"NoWindowAtAll", 0, 0, 1, 1}),
    [](const ::testing::TestParamInfo<DensityCase>& info) { return info.param.name; });

TEST(ScreenDensityRule, AHandheldWithoutASideGivesItsOwnDensity)
{
    EXPECT_EQ(platform::ScreenDensityFor(QSize(900, 700), QSize(0, 320)), platform::Density{});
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

// Two and a half times the handheld's screen in portrait.
TEST_F(ScreenWindowTest, ALargerWindowIsADenserScreenAndTheStartSizeComesBack)
{
    const int nWidth = m_handheld.width() * 5 / 2;
    const int nHeight = m_handheld.height() * 5 / 2;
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

// The dialog follows every pixel of a resize, each direction on its own,
// and a place the program gave is followed without rounding piling up.
TEST_F(ScreenWindowTest, TheDensityFollowsEveryPixelEachWayOnItsOwn)
{
    const RECT start = DialogUnits(m_hDlg, 0, 0, 400, 400);
    MoveWindow(m_hDlg, 0, 0, m_handheld.width() + 1, m_handheld.height(), TRUE);
    const RECT wider = DialogUnits(m_hDlg, 0, 0, 400, 400);
    EXPECT_GT(wider.right, start.right) << "a pixel wider is already denser across";
    EXPECT_EQ(wider.bottom, start.bottom) << "but not down";
    MoveWindow(m_hDlg, 0, 0, m_handheld.width(), m_handheld.height() * 2, TRUE);
    EXPECT_EQ(DialogUnits(m_hDlg, 0, 0, 400, 400).right, start.right);
    EXPECT_EQ(DialogUnits(m_hDlg, 0, 0, 400, 400).bottom, 2 * start.bottom);
    EXPECT_EQ(ControlRect(m_hDlg, 10), (RECT{10, 40, 50, 120}));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32) << "icons and text grow with the smaller of the two";

    MoveWindow(m_hDlg, 0, 0, m_handheld.width(), m_handheld.height(), TRUE);
    for (int nHeight = m_handheld.height(); nHeight <= 2 * m_handheld.height(); ++nHeight)
        MoveWindow(m_hDlg, 0, 0, m_handheld.width(), nHeight, TRUE);
    EXPECT_EQ(ControlRect(m_hDlg, 10), (RECT{10, 40, 50, 120})) << "after a resize pixel by pixel";
}

// In landscape the dialog's units are at most 1.1 times as wide as high,
// and 150 of them down fill the window's height.
TEST_F(ScreenWindowTest, LandscapeUnitsAreNeverMuchWiderThanHigh)
{
    for (const QSize size : {QSize(1900, 1040), QSize(1500, 1000), QSize(1000, 700), QSize(1800, 500)}) {
        SCOPED_TRACE(size.width());
        MoveWindow(m_hDlg, 0, 0, size.width(), size.height(), TRUE);
        const RECT units = DialogUnits(m_hDlg, 0, 0, 1000, 1500);
        EXPECT_LE(units.right, 1.1 * units.bottom / 1.5 + 1);
        EXPECT_NEAR(units.bottom / 10.0, size.height(), 1.0);
    }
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
