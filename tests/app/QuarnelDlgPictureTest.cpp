// Open, About and painting of the main dialog: where and how large the
// picture is drawn, on the handheld's screen and on a grown one, what the
// client area shows after each kind of Open, and the About box.
#include "app/PictureFit.h"
#include "app/QuarnelApp.h"
#include "app/QuarnelDlg.h"
#include "app/resource.h"
#include "psd/LoadResult.h"
#include "tests/app/DialogDriver.h"
#include "tests/app/LayoutTestModule.h"
#include "tests/app/TestScreens.h"
#include "tests/support/ReferenceStretch.h"
#include "tests/support/TempFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

struct FitCase {
    const char* name;
    std::int32_t w, h, nRight, nBottom;
    bool bDrawn;
    std::int32_t W, H;
};

TEST(PictureFit, LongerSideTakesTheLimitAndTheOtherFollowsTruncated)
{
    const FitCase cases[] = {
        {"wide: width from the right edge", 400, 200, 300, 330, true, 300, 150},
        {"tall: height from the bottom edge", 200, 400, 300, 330, true, 165, 330},
        {"square takes the wide branch", 250, 250, 300, 330, true, 300, 300},
        {"3 x 2 under 100 is 66 high", 3, 2, 100, 330, true, 100, 66},
        {"2 x 3 over 100 is 66 wide", 2, 3, 300, 100, true, 66, 100},
        {"one pixel", 1, 1, 300, 330, true, 300, 300},
        {"a product past 2^31 still fits", 2000000000, 1999999999, 300, 330, true, 300, 299},
        {"a side too thin to draw", 1, 30000, 300, 330, false, 0, 0},
        {"no width", 0, 5, 300, 330, false, 0, 0},
        {"no height", 5, 0, 300, 330, false, 0, 0},
        {"nothing at all", 0, 0, 300, 330, false, 0, 0},
        {"a limit left of the origin", 400, 200, -300, 330, false, 0, 0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        PictureFit fit{-1, -1};
        EXPECT_EQ(FitPicture(c.w, c.h, c.nRight, c.nBottom, fit), c.bDrawn);
        EXPECT_EQ(fit.nWidth, c.W);
        EXPECT_EQ(fit.nHeight, c.H);
    }
}

// A picture whose every pixel differs from its neighbours, so that a shift,
// a flip or a wrong stretch shows.
COLORREF Sample(int x, int y)
{
    return RGB((x * 37 + y) & 0xFF, (y * 53 + x * 3) & 0xFF, ((x ^ y) * 5 + 11) & 0xFF);
}

Bytes RgbPsd(int w, int h, bool bRunLength)
{
    const auto rowBytes = static_cast<std::size_t>(w);
    Bytes planes(3 * rowBytes * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = Sample(x, y);
            const std::size_t at = static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x);
            planes[at] = GetRValue(c);
            planes[rowBytes * static_cast<std::size_t>(h) + at] = GetGValue(c);
            planes[2 * rowBytes * static_cast<std::size_t>(h) + at] = GetBValue(c);
        }
    PsdFile file;
    file.header = HeaderBytes(3, static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(w), 8, 3);
    file.imageData = bRunLength ? RleImageData(planes, 3, h, rowBytes) : RawImageData(planes);
    return file.Build();
}

COLORREF SurfacePixel(const GdiBitmap& surface, int x, int y)
{
    const BYTE* pixel = surface.Row(y) + static_cast<std::size_t>(x) * surface.nPixelBytes;
    return RGB(pixel[2], pixel[1], pixel[0]);
}

std::vector<COLORREF> SurfacePixels(HWND hDlg)
{
    std::vector<COLORREF> pixels;
    if (const GdiBitmap* surface = platform::ClientSurface(hDlg))
        for (int y = 0; y < surface->nHeight; ++y)
            for (int x = 0; x < surface->nWidth; ++x)
                pixels.push_back(SurfacePixel(*surface, x, y));
    return pixels;
}

// Where the test expects the picture: the w x h picture of Sample stretched
// into W x H at (x, y) (averaged where it shrinks, nearest where it grows);
// white everywhere else.
struct Drawn {
    int w, h;
    int x, y, W, H;
};

// Compares the whole client surface with what should be there; describes
// the first few differences.
::testing::AssertionResult SurfaceShows(HWND hDlg, const Drawn& d)
{
    const GdiBitmap* surface = platform::ClientSurface(hDlg);
    if (surface == nullptr)
        return ::testing::AssertionFailure() << "nothing was painted";
    int nWrong = 0;
    std::ostringstream first;
    for (int y = 0; y < surface->nHeight; ++y)
        for (int x = 0; x < surface->nWidth; ++x) {
            const bool inside = x >= d.x && x < d.x + d.W && y >= d.y && y < d.y + d.H;
            const COLORREF expected =
                inside ? ReferenceStretch(Sample, 0, 0, d.w, d.h, x - d.x, y - d.y, d.W, d.H, d.w, d.h)
                       : RGB(255, 255, 255);
            const COLORREF actual = SurfacePixel(*surface, x, y);
            if (actual != expected && nWrong++ < 5)
                first << " (" << x << "," << y << "): 0x" << std::hex << actual << " not 0x" << expected << std::dec;
        }
    if (nWrong != 0)
        return ::testing::AssertionFailure() << nWrong << " pixels differ:" << first.str();
    return ::testing::AssertionSuccess();
}

bool AllWhite(HWND hDlg)
{
    const std::vector<COLORREF> pixels = SurfacePixels(hDlg);
    return !pixels.empty() &&
           std::all_of(pixels.begin(), pixels.end(), [](COLORREF c) { return c == RGB(255, 255, 255); });
}

class PictureDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        // The viewer's name, as the start-up gives it from the executable.
        theApp.SetDefaultAppName(CString(u"quarnel"));
        m_pDlg = std::make_unique<CQuarnelDlg>();
        ASSERT_TRUE(m_pDlg->Create(IDD_MAIN));
        m_hDlg = m_pDlg->m_hWnd;
        theApp.m_pMainWnd = m_pDlg.get();
        UpdateWindow(m_hDlg);
    }
    void TearDown() override { theApp.m_pMainWnd = nullptr; }

    // Opens the file as the Open button does after its dialog, and paints.
    bool OpenAndPaint(const TempFile& file)
    {
        const bool opened = m_pDlg->OpenFile(file.WidePath());
        UpdateWindow(m_hDlg);
        return opened;
    }

    // The picture's place under the dialog's own layout.
    Drawn Expected(int w, int h) const
    {
        const RECT picture = ControlRect(m_hDlg, IDC_PICTURE);
        const RECT limit = ControlRect(m_hDlg, IDC_PICTURE_LIMIT);
        if (w >= h)
            return Drawn{w, h, picture.left, picture.top, limit.right, limit.right * h / w};
        return Drawn{w, h, picture.left, picture.top, limit.bottom * w / h, limit.bottom};
    }

    void ClickButton(int nID)
    {
        auto* button = qobject_cast<QPushButton*>(platform::WidgetOf(GetDlgItem(m_hDlg, nID)));
        ASSERT_NE(button, nullptr);
        button->click();
    }

    // A repaint that the program did not ask for, as when another window
    // covered the dialog: the system erases, then the dialog paints.
    void SystemRepaint() { platform::WidgetOf(m_hDlg)->repaint(); }

    // Resizes the dialog as the desktop would and waits until the window
    // system has given it that size: a real X server answers later, and
    // later still on a busy machine.
    void ResizeAndSettle(int nWidth, int nHeight)
    {
        MoveWindow(m_hDlg, 0, 0, nWidth, nHeight, TRUE);
        QDeadlineTimer deadline(5000);
        for (;;) {
            QCoreApplication::processEvents();
            RECT client{};
            GetClientRect(m_hDlg, &client);
            if ((client.right == nWidth && client.bottom == nHeight) || deadline.hasExpired())
                break;
            QThread::msleep(5);
        }
    }

    std::unique_ptr<CQuarnelDlg> m_pDlg;
    HWND m_hDlg = nullptr;
};

// The painting tests on the handheld's screen and on a grown one.
class PictureDlgOnScreen : public PictureDlgTest, public ::testing::WithParamInterface<TestScreen> {
protected:
    void SetUp() override
    {
        PictureDlgTest::SetUp();
        ASSERT_TRUE(ShowOnTestScreen(m_hDlg, GetParam()));
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, PictureDlgOnScreen, ::testing::Values(kHandheldScreen, kGrownScreen), TestScreenName);

struct PaintedFitCase {
    const char* name;
    int w, h;
    int W, H;
};

void PrintTo(const PaintedFitCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureDlgPaintedFit : public PictureDlgTest,
                             public ::testing::WithParamInterface<std::tuple<TestScreen, PaintedFitCase>> {
protected:
    void SetUp() override
    {
        PictureDlgTest::SetUp();
        ASSERT_TRUE(ShowOnTestScreen(m_hDlg, std::get<0>(GetParam())));
    }
};

// The limit control moved so that its right edge is at 300 and its bottom at
// 330, in a dialog large enough to show the whole drawn picture.
TEST_P(PictureDlgPaintedFit, DrawsAtThePictureControlsCornerAtTheFittedSize)
{
    const PaintedFitCase& c = std::get<1>(GetParam());
    RECT client{};
    GetClientRect(m_hDlg, &client);
    MoveWindow(m_hDlg, 0, 0, std::max<LONG>(520, client.right), std::max<LONG>(520, client.bottom), TRUE);
    MoveWindow(GetDlgItem(m_hDlg, IDC_PICTURE_LIMIT), 250, 300, 50, 30, TRUE);
    ASSERT_EQ(ControlRect(m_hDlg, IDC_PICTURE_LIMIT), (RECT{250, 300, 300, 330}));
    const RECT picture = ControlRect(m_hDlg, IDC_PICTURE);

    TempFile file(RgbPsd(c.w, c.h, false));
    ASSERT_TRUE(OpenAndPaint(file));
    EXPECT_EQ(m_pDlg->m_nLoadResult, 0);
    EXPECT_TRUE(SurfaceShows(m_hDlg, Drawn{c.w, c.h, picture.left, picture.top, c.W, c.H}));
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureDlgPaintedFit,
                         ::testing::Combine(::testing::Values(kHandheldScreen, kGrownScreen),
                                            ::testing::Values(PaintedFitCase{"wide", 400, 200, 300, 150},
                                                              PaintedFitCase{"tall", 200, 400, 165, 330},
                                                              PaintedFitCase{"square", 7, 7, 300, 300})),
                         [](const ::testing::TestParamInfo<PictureDlgPaintedFit::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A larger window is a denser screen: the dialog lays itself out again in
// larger dialog units and the picture grows with it, inside the window; back
// at the size it opened at, the dialog draws exactly what it drew there.
TEST_F(PictureDlgTest, PictureGrowsWithTheWindowAndIsDrawnAsBeforeBackAtTheStartSize)
{
    TempFile file(RgbPsd(64, 32, true));
    ASSERT_TRUE(OpenAndPaint(file));
    const Drawn atStart = Expected(64, 32);
    ASSERT_TRUE(SurfaceShows(m_hDlg, atStart));
    const std::vector<COLORREF> startPixels = SurfacePixels(m_hDlg);
    RECT start{};
    GetClientRect(m_hDlg, &start);

    // The desktop takes the new size, then the window is repainted.
    ResizeAndSettle(1000, 800);
    SystemRepaint();
    const Drawn grown = Expected(64, 32);
    EXPECT_TRUE(SurfaceShows(m_hDlg, grown));
    EXPECT_GE(2 * grown.W, 5 * atStart.W) << atStart.W << " pixels wide at the start, " << grown.W << " grown";
    EXPECT_LE(grown.x + grown.W, 1000);
    EXPECT_LE(grown.y + grown.H, 800);
    RecordProperty("StartWidth", atStart.W);
    RecordProperty("GrownWidth", grown.W);

    ResizeAndSettle(start.right, start.bottom);
    SystemRepaint();
    EXPECT_TRUE(SurfaceShows(m_hDlg, atStart));
    EXPECT_EQ(SurfacePixels(m_hDlg), startPixels);
}

struct FillCase {
    const char* name;
    int nWidth, nHeight;
    // A portrait window keeps the handheld's portrait layout, where a tall
    // picture ends well above the bottom, as it does at the start size.
    bool bTallFills;
};

void PrintTo(const FillCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureDlgFill : public PictureDlgTest, public ::testing::WithParamInterface<FillCase> {};

// On a desktop the picture fills the window: a photograph's shape, wide or
// tall, takes at least four fifths of the window's width or height, the one
// that binds, and stays inside the window; in a portrait window a wide one.
TEST_P(PictureDlgFill, APictureTakesFourFifthsOfTheWindowWhereItBinds)
{
    const FillCase& c = GetParam();
    platform::BecomeScreen(m_hDlg);
    ResizeAndSettle(c.nWidth, c.nHeight);
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), c.nWidth);
    for (const auto& [w, h] : {std::pair{400, 300}, std::pair{300, 400}}) {
        SCOPED_TRACE(w > h ? "4:3" : "3:4");
        const Drawn d = Expected(w, h);
        const double fill = std::max(static_cast<double>(d.W) / c.nWidth, static_cast<double>(d.H) / c.nHeight);
        EXPECT_TRUE(fill >= 0.8 || (w < h && !c.bTallFills)) << d.W << " x " << d.H << ": " << fill;
        EXPECT_LE(d.x + d.W, c.nWidth);
        EXPECT_LE(d.y + d.H, c.nHeight);
        RecordProperty(std::string(w > h ? "Wide" : "Tall") + "Fill", std::to_string(fill));
    }
    // What is painted is what the layout says.
    TempFile file(RgbPsd(40, 30, true));
    ASSERT_TRUE(OpenAndPaint(file));
    const Drawn d = Expected(40, 30);
    const GdiBitmap* surface = platform::ClientSurface(m_hDlg);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(SurfacePixel(*surface, d.x + d.W - 1, d.y + d.H - 1),
              ReferenceStretch(Sample, 0, 0, 40, 30, d.W - 1, d.H - 1, d.W, d.H, 40, 30));
    EXPECT_EQ(SurfacePixel(*surface, d.x + d.W, d.y + d.H - 1), RGB(255, 255, 255));
    EXPECT_EQ(SurfacePixel(*surface, d.x + d.W - 1, d.y + d.H), RGB(255, 255, 255));
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, PictureDlgFill,
                         ::testing::Values(FillCase{"Window1900x1040", 1900, 1040, true},
                                           FillCase{"Window1500x1000", 1500, 1000, true},
                                           FillCase{"Window1000x700", 1000, 700, true},
                                           FillCase{"Window1800x500", 1800, 500, true},
                                           FillCase{"Window1000x990", 1000, 990, true},
                                           FillCase{"PortraitWindow700x1000", 700, 1000, false}),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// The whole road: the Open button, the file dialog in the process's current
// folder, a name typed there, the load and the paint.
TEST_P(PictureDlgOnScreen, OpenButtonLoadsTheChosenFileAndPaintsIt)
{
    TempFile file(RgbPsd(48, 36, true), "sunset.psd");
    const QString oldFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(file.Path().parent_path().string())));
    QWidget* owner = nullptr;
    QString folder;
    WhenDialogShows<QFileDialog>([&](QFileDialog* shown) {
        owner = shown->parentWidget();
        folder = shown->directory().absolutePath();
        TypeFileNameAndAccept(shown, QString::fromStdString(file.Path().filename().string()));
    });
    ClickButton(IDC_OPEN);
    QDir::setCurrent(oldFolder);

    EXPECT_EQ(owner, platform::WidgetOf(m_hDlg));
    EXPECT_EQ(folder.toStdString(), file.Path().parent_path().string());
    ASSERT_EQ(m_pDlg->m_nLoadResult, 0);
    // The busy pointer went with the load.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    UpdateWindow(m_hDlg);
    EXPECT_TRUE(SurfaceShows(m_hDlg, Expected(48, 36)));
    // A repaint draws the same picture again from the full-size bitmap.
    SystemRepaint();
    EXPECT_TRUE(SurfaceShows(m_hDlg, Expected(48, 36)));
}

TEST_P(PictureDlgOnScreen, CancellingTheFileDialogChangesNothing)
{
    const int nBefore = m_pDlg->m_nLoadResult;
    WhenDialogShows<QFileDialog>([](QFileDialog* shown) { shown->reject(); });
    ClickButton(IDC_OPEN);
    EXPECT_EQ(m_pDlg->m_nLoadResult, nBefore);

    TempFile file(RgbPsd(30, 40, false));
    ASSERT_TRUE(OpenAndPaint(file));
    const std::vector<COLORREF> shown = SurfacePixels(m_hDlg);
    WhenDialogShows<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    ClickButton(IDC_OPEN);
    QCoreApplication::processEvents();
    UpdateWindow(m_hDlg);
    EXPECT_EQ(m_pDlg->m_nLoadResult, 0);
    EXPECT_EQ(SurfacePixels(m_hDlg), shown);
    EXPECT_TRUE(SurfaceShows(m_hDlg, Expected(30, 40)));
}

// What a failed load's message box showed, and what the dialog showed
// behind it at that moment.
struct FailureBox {
    bool bShown = false;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype nButtons = 0;
    QWidget* owner = nullptr;
    bool bDialogVisible = false;
    bool bPictureGone = false;
};

// Answers the next message box with OK, noting what it showed.
void ExpectFailureBox(HWND hDlg, FailureBox& seen)
{
    WhenDialogShows<QMessageBox>([hDlg, &seen](QMessageBox* box) {
        seen.bShown = true;
        seen.text = box->text();
        seen.caption = box->windowTitle();
        seen.icon = box->icon();
        seen.nButtons = box->buttons().size();
        seen.owner = box->parentWidget();
        seen.bDialogVisible = IsWindowVisible(hDlg) != FALSE;
        seen.bPictureGone = AllWhite(hDlg);
        box->button(QMessageBox::Ok)->click();
    });
}

// The box names the file and says why in the load result's words, with no
// code number; digits of the path and of those words do not count.
void ExpectTellsWhy(const FailureBox& seen, HWND hDlg, const CString& path, int nLoadResult)
{
    EXPECT_TRUE(seen.bShown);
    const QString qPath = QString::fromStdU16String(path.Text());
    EXPECT_TRUE(seen.text.contains(qPath)) << seen.text.toStdString();
    QString reason = QString::fromLatin1(LoadResult::Meaning(nLoadResult));
    reason[0] = reason[0].toUpper();
    EXPECT_TRUE(seen.text.contains(reason)) << seen.text.toStdString();
    EXPECT_FALSE(QString(seen.text).remove(qPath).remove(reason).contains(QRegularExpression(QStringLiteral("[0-9]"))))
        << seen.text.toStdString();
    EXPECT_EQ(seen.caption, QStringLiteral("quarnel"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.nButtons, 1);
    EXPECT_EQ(seen.owner, platform::WidgetOf(hDlg));
}

struct FailedLoadCase {
    const char* name;
    Bytes bytes;
    bool bMissing; // no file at the path at all
    int nLoadResult;
};

void PrintTo(const FailedLoadCase& c, std::ostream* os)
{
    *os << c.name;
}

Bytes Truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

class PictureDlgFailedLoad : public PictureDlgTest, public ::testing::WithParamInterface<FailedLoadCase> {};

// A failure is never shown as the earlier picture: the picture goes at once,
// before the message box, and stays away.
TEST_P(PictureDlgFailedLoad, AfterAGoodOneClearsThePictureAndSaysWhy)
{
    const FailedLoadCase& c = GetParam();
    TempFile good(RgbPsd(40, 30, true));
    ASSERT_TRUE(OpenAndPaint(good));
    ASSERT_TRUE(SurfaceShows(m_hDlg, Expected(40, 30)));

    TempFile bad(c.bytes, std::string(c.name) + ".psd");
    if (c.bMissing)
        std::filesystem::remove(bad.Path());
    FailureBox seen;
    ExpectFailureBox(m_hDlg, seen);
    EXPECT_FALSE(m_pDlg->OpenFile(bad.WidePath()));
    EXPECT_EQ(m_pDlg->m_nLoadResult, c.nLoadResult);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    ExpectTellsWhy(seen, m_hDlg, bad.WidePath(), c.nLoadResult);
    if (c.bMissing) {
        // The system's reason, as the failed open left it in errno.
        EXPECT_TRUE(seen.text.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << seen.text.toStdString();
    }
    EXPECT_TRUE(seen.bDialogVisible);
    EXPECT_TRUE(seen.bPictureGone);
    // Once the box is gone, no picture comes back, however often the dialog
    // is painted.
    QCoreApplication::processEvents();
    UpdateWindow(m_hDlg);
    EXPECT_TRUE(AllWhite(m_hDlg));
    SystemRepaint();
    EXPECT_TRUE(AllWhite(m_hDlg));
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureDlgFailedLoad,
                         ::testing::Values(FailedLoadCase{"NotAPsd", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'P', 'S', 'D'},
                                                          false, LoadResult::kBadHeader},
                                           FailedLoadCase{"Missing", Bytes{}, true, LoadResult::kCannotOpen},
                                           FailedLoadCase{"CutInTheImageData", Truncated(RgbPsd(40, 30, false), 200),
                                                          false, LoadResult::kTruncatedImageData}),
                         [](const ::testing::TestParamInfo<FailedLoadCase>& info) { return info.param.name; });

TEST_P(PictureDlgOnScreen, SmallerPictureAfterALargerOneLeavesNothingOfIt)
{
    TempFile square(RgbPsd(60, 60, false));
    ASSERT_TRUE(OpenAndPaint(square));
    ASSERT_TRUE(SurfaceShows(m_hDlg, Expected(60, 60)));

    TempFile strip(RgbPsd(120, 30, true));
    ASSERT_TRUE(OpenAndPaint(strip));
    EXPECT_TRUE(SurfaceShows(m_hDlg, Expected(120, 30)));
}

// A success code without a picture to draw is drawn as nothing, never as a
// division by zero or a read through a null bitmap.
TEST_P(PictureDlgOnScreen, SuccessWithoutAPictureDrawsNothing)
{
    m_pDlg->m_nLoadResult = 0; // a document that never held a bitmap
    InvalidateRect(m_hDlg, nullptr, TRUE);
    UpdateWindow(m_hDlg);
    EXPECT_TRUE(AllWhite(m_hDlg));

    TempFile file(RgbPsd(20, 10, false));
    ASSERT_TRUE(OpenAndPaint(file));
    for (auto side : {&PsdHeader::nWidth, &PsdHeader::nHeight}) {
        const std::int32_t kept = m_pDlg->m_document.m_header.*side;
        m_pDlg->m_document.m_header.*side = 0;
        InvalidateRect(m_hDlg, nullptr, TRUE);
        UpdateWindow(m_hDlg);
        EXPECT_TRUE(AllWhite(m_hDlg));
        m_pDlg->m_document.m_header.*side = kept;
    }
}

TEST_F(PictureDlgTest, AboutShowsTheTextWithTheExclamationMarkAndOneOkButton)
{
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    qsizetype nButtons = 0;
    QWidget* owner = nullptr;
    bool modal = false;
    WhenDialogShows<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        nButtons = box->buttons().size();
        owner = box->parentWidget();
        modal = box->isModal();
        box->button(QMessageBox::Ok)->click();
    });
    ClickButton(IDC_ABOUT);

    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 5) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("\tQuarnel"));
    EXPECT_EQ(lines[1], QString());
    // The credit lines, indented by one, two and one tabs.
    const int indents[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        const QString& line = lines[2 + i];
        const auto tabs = line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^\t+"))).size();
        EXPECT_EQ(tabs, indents[i]) << i;
        EXPECT_GT(line.size(), tabs) << i;
    }
    EXPECT_EQ(caption, QStringLiteral("quarnel"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::Ok);
    EXPECT_EQ(nButtons, 1);
    EXPECT_EQ(owner, platform::WidgetOf(m_hDlg));
    EXPECT_TRUE(modal);
    // Nothing was loaded by it.
    EXPECT_NE(m_pDlg->m_nLoadResult, 0);
}

struct StartFileCase {
    const char* name;
    Bytes bytes;
    bool bMissing;
    int nLoadResult;
};

void PrintTo(const StartFileCase& c, std::ostream* os)
{
    *os << c.name;
}

// The file of the command line, opened by a dialog of its own once that
// dialog shows.
class StartFileTest : public ::testing::TestWithParam<StartFileCase> {
protected:
    void SetUp() override
    {
        TestApplication();
        theApp.SetDefaultAppName(CString(u"quarnel"));
    }
    void TearDown() override
    {
        theApp.SetCommandLine(CString());
        theApp.m_pMainWnd = nullptr;
    }
};

TEST_P(StartFileTest, OpensOnceTheDialogShowsAsTheOpenButtonWould)
{
    const StartFileCase& c = GetParam();
    TempFile file(c.bytes, std::string(c.name) + ".psd");
    if (c.bMissing)
        std::filesystem::remove(file.Path());
    theApp.SetCommandLine(file.WidePath());

    CQuarnelDlg dlg;
    theApp.m_pMainWnd = &dlg;
    const int nBefore = dlg.m_nLoadResult;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    // Not inside the dialog's making: it is up, and nothing is loaded yet.
    EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
    EXPECT_EQ(dlg.m_nLoadResult, nBefore);

    FailureBox seen;
    if (c.nLoadResult != 0)
        ExpectFailureBox(dlg.m_hWnd, seen);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.m_nLoadResult, c.nLoadResult);
    UpdateWindow(dlg.m_hWnd);
    if (c.nLoadResult == 0) {
        const RECT picture = ControlRect(dlg.m_hWnd, IDC_PICTURE);
        const RECT limit = ControlRect(dlg.m_hWnd, IDC_PICTURE_LIMIT);
        EXPECT_TRUE(
            SurfaceShows(dlg.m_hWnd, Drawn{32, 24, picture.left, picture.top, limit.right, limit.right * 24 / 32}));
        return;
    }
    ExpectTellsWhy(seen, dlg.m_hWnd, file.WidePath(), c.nLoadResult);
    EXPECT_TRUE(seen.bDialogVisible);
    EXPECT_TRUE(AllWhite(dlg.m_hWnd));
}

INSTANTIATE_TEST_SUITE_P(Cases, StartFileTest,
                         ::testing::Values(StartFileCase{"Good", RgbPsd(32, 24, true), false, 0},
                                           StartFileCase{"NotAPsd", Bytes{'G', 'I', 'F', '8', '9', 'a'}, false,
                                                         LoadResult::kBadHeader},
                                           StartFileCase{"Missing", Bytes{}, true, LoadResult::kCannotOpen}),
                         [](const ::testing::TestParamInfo<StartFileCase>& info) { return info.param.name; });

TEST_F(PictureDlgTest, WithoutAStartFileNothingIsOpened)
{
    QCoreApplication::processEvents();
    EXPECT_NE(m_pDlg->m_nLoadResult, 0);
    EXPECT_TRUE(AllWhite(m_hDlg));
}

// The whole start: the application's dialog runs modally and shows the file
// of the command line; closing it ends the start.
TEST(StartFile, InitInstanceShowsTheStartFileInTheModalDialog)
{
    TestApplication();
    TempFile file(RgbPsd(20, 30, false), "start.psd");
    theApp.SetCommandLine(file.WidePath());
    int nLoadResult = 1;
    bool bDrawn = false;
    std::function<void(int)> poll = [&](int nTries) {
        auto* pDlg = dynamic_cast<CQuarnelDlg*>(AfxGetMainWnd());
        if (pDlg != nullptr && pDlg->m_hWnd != nullptr && (pDlg->m_nLoadResult == 0 || nTries == 0)) {
            nLoadResult = pDlg->m_nLoadResult;
            UpdateWindow(pDlg->m_hWnd);
            bDrawn = !AllWhite(pDlg->m_hWnd);
            platform::WidgetOf(pDlg->m_hWnd)->close();
            return;
        }
        QTimer::singleShot(0, [&poll, nTries] { poll(nTries - 1); });
    };
    QTimer::singleShot(0, [&poll] { poll(200); });
    EXPECT_FALSE(theApp.InitInstance());
    theApp.SetCommandLine(CString());
    EXPECT_EQ(nLoadResult, 0);
    EXPECT_TRUE(bDrawn);
}

// A file that a later start hands over opens in the running dialog, as with
// the Open button, once the hand-over has returned: the start that sent it
// never waits on a load or on a failure's message box. With no dialog up it
// has nowhere to go.
TEST_F(PictureDlgTest, HandedOverFileOpensInTheRunningDialogAfterTheHandOver)
{
    TempFile good(RgbPsd(36, 48, true), "handed.psd");
    EXPECT_EQ(theApp.OpenDocumentFile(good.WidePath()), nullptr);
    EXPECT_NE(m_pDlg->m_nLoadResult, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pDlg->m_nLoadResult, 0);
    UpdateWindow(m_hDlg);
    EXPECT_TRUE(SurfaceShows(m_hDlg, Expected(36, 48)));

    TempFile bad(Bytes{'8', 'B', 'P', 'S'}, "handed-bad.psd");
    FailureBox seen;
    ExpectFailureBox(m_hDlg, seen);
    theApp.OpenDocumentFile(bad.WidePath());
    EXPECT_FALSE(seen.bShown);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pDlg->m_nLoadResult, LoadResult::kBadHeader);
    ExpectTellsWhy(seen, m_hDlg, bad.WidePath(), LoadResult::kBadHeader);
    EXPECT_TRUE(seen.bPictureGone);

    // Two before the dialog gets round to them: the latest is shown.
    TempFile wide(RgbPsd(50, 20, false), "handed-wide.psd");
    theApp.OpenDocumentFile(bad.WidePath());
    theApp.OpenDocumentFile(wide.WidePath());
    bool bBoxForTheEarlierOne = false;
    QTimer::singleShot(0, [&bBoxForTheEarlierOne] {
        if (QMessageBox* box = FindShownDialog<QMessageBox>()) {
            bBoxForTheEarlierOne = true;
            box->button(QMessageBox::Ok)->click();
        }
    });
    QCoreApplication::processEvents();
    EXPECT_FALSE(bBoxForTheEarlierOne);
    EXPECT_EQ(m_pDlg->m_nLoadResult, 0);
    UpdateWindow(m_hDlg);
    EXPECT_TRUE(SurfaceShows(m_hDlg, Expected(50, 20)));

    theApp.m_pMainWnd = nullptr;
    m_pDlg->m_nLoadResult = 5;
    EXPECT_EQ(theApp.OpenDocumentFile(good.WidePath()), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pDlg->m_nLoadResult, 5);
}

// Failed hand-overs that come while a failure's box is up: never a second
// box; once the box is closed, the latest of them opens and gives its own.
TEST_F(PictureDlgTest, FilesHandedOverWhileABoxIsUpWaitForIt)
{
    constexpr int kHandOvers = 40;
    const std::string folder = std::filesystem::temp_directory_path() / "quarnel-no-such-folder";
    const auto missing = [&folder](int n) {
        return CString::FromUtf8(folder + "/missing-" + std::to_string(n) + ".psd");
    };
    std::vector<QString> boxTexts;
    int nMostBoxes = 0;
    int nTicksWithTheFirstBox = 0;
    QEventLoop done;
    QTimer watcher;
    QDeadlineTimer deadline(5000);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
                boxes.push_back(box);
        nMostBoxes = std::max(nMostBoxes, static_cast<int>(boxes.size()));
        if (boxes.size() > 1 || deadline.hasExpired()) {
            for (QMessageBox* box : boxes)
                box->button(QMessageBox::Ok)->click();
            if (deadline.hasExpired())
                done.quit();
            return;
        }
        if (boxes.empty()) {
            if (boxTexts.size() == 2 && m_pDlg->m_strFileToOpen.IsEmpty())
                done.quit();
            return;
        }
        if (boxTexts.empty() && nTicksWithTheFirstBox++ == 0) {
            for (int n = 1; n <= kHandOvers; ++n)
                theApp.OpenDocumentFile(missing(n));
            return;
        }
        // A few turns of the box's loop pass first, so that the waiting
        // files' messages are handled while the box is up.
        if (boxTexts.empty() && nTicksWithTheFirstBox < 5)
            return;
        boxTexts.push_back(boxes.front()->text());
        boxes.front()->button(QMessageBox::Ok)->click();
    });
    watcher.start(1);
    theApp.OpenDocumentFile(missing(0));
    done.exec();
    watcher.stop();

    EXPECT_EQ(nMostBoxes, 1);
    ASSERT_EQ(boxTexts.size(), 2u);
    EXPECT_TRUE(boxTexts[0].contains(QStringLiteral("missing-0.psd"))) << boxTexts[0].toStdString();
    EXPECT_TRUE(boxTexts[1].contains(QStringLiteral("missing-40.psd"))) << boxTexts[1].toStdString();
    EXPECT_EQ(m_pDlg->m_nLoadResult, LoadResult::kCannotOpen);
}

} // namespace
