// The folder at hand: the natural order of names, the steps through a
// folder's pictures, and in the running dialog the picture keys, the
// caption, a drop, the clipboard and the Open dialog's folder.
#include "app/PictureFolder.h"
#include "app/QuarnelApp.h"
#include "app/QuarnelDlg.h"
#include "app/resource.h"
#include "platform/window/widgets.h"
#include "tests/app/DialogDriver.h"
#include "tests/app/QtApplication.h"
#include "tests/support/PsdBuilder.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The table fixes the order itself: digit runs compare by value, so a2 comes before a10 although
// '1' sorts below '2'. Names that are equal on that count still get a fixed order, a02 before a2
// and A before a, and only identical names give 0. The two img numbers are both past 64 bits, so a
// comparison that converts digits to an integer would fail here.
TEST(NaturalOrder, ComparesLettersWithoutCaseAndNumbersByValue)
{
    const struct {
        const char16_t *a, *b;
        int nSign;
    } cases[] = {
        {u"a2.psd", u"a10.psd", -1}, {u"a10.psd", u"a2.psd", 1},
        {u"A1.psd", u"a2.psd", -1},  {u"b.psd", u"A.psd", 1},
        {u"a02.psd", u"a2.psd", -1}, {u"a2.psd", u"a2.psd", 0},
        {u"x9.psd", u"x.psd", 1},    {u"img99999999999999999999.psd", u"img100000000000000000000.psd", -1},
        {u"A.psd", u"a.psd", -1},    {u"page 3", u"page 3b", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a)));
        const int nSign = CompareNaturally(c.a, c.b);
        // Only the sign of the result is checked, so the function may return any negative or
        // positive number.
        EXPECT_EQ((nSign > 0) - (nSign < 0), c.nSign);
    }
}

TEST(PictureNames, ArePsdAndPsbInAnyCase)
{
    for (const char16_t* name : {u"a.psd", u"B.PSD", u"c.Psb", u".x.psd"})
        EXPECT_TRUE(IsPictureName(name));
    // A bare ".psd" is refused while ".x.psd" above is taken: something has to stand before the
    // extension.
    for (const char16_t* name : {u"a.png", u"psd", u".psd", u"a.psd~", u"a.psdx"})
        EXPECT_FALSE(IsPictureName(name));
}

// A folder of this test's own, removed with everything in it.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the unique letters over the six X's in place, so the pattern has to be a
        // writable string and holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "quarnel-folder-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~Folder()
    {
        // With an error_code, remove_all reports failure instead of throwing; an exception leaving
        // a destructor would end the test process.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // A copy would remove the same directory a second time, possibly while the other object still
    // uses it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Without bytes the file is created empty, which is enough for tests that look only at names.
    CString Add(const std::string& name, const Bytes& bytes = {}) const
    {
        if (FILE* file = std::fopen((m_path / name).c_str(), "wb")) {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return Path(name);
    }
    CString Path(const std::string& name) const { return CString::FromUtf8((m_path / name).string()); }
    const fs::path& Where() const { return m_path; }

private:
    fs::path m_path;
};

// Builds a one-channel, 8-bit picture with every pixel at the same level, so w * h bytes are the
// whole uncompressed image data. The header takes the height before the width.
Bytes GrayPsd(int w, int h, BYTE level)
{
    PsdFile file;
    file.header = HeaderBytes(1, static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(w), 8, 1);
    file.imageData = RawImageData(Bytes(static_cast<std::size_t>(w * h), level));
    return file.Build();
}

TEST(FolderSteps, GoThroughThePicturesInNaturalOrderWithoutWrapping)
{
    Folder folder;
    // The names are added out of order and mixed with other file types, so the list must be both
    // filtered and sorted.
    for (const char* name : {"a10.psd", "b.psd", "A1.PSB", "a2.psd", "notes.txt", "c.png"})
        folder.Add(name);
    // A directory with a picture's name must not be listed; if it were, it would come after b.psd
    // and become the last picture.
    fs::create_directory(folder.Where() / "z.psd");
    const CString a1 = folder.Path("A1.PSB"), a2 = folder.Path("a2.psd"), a10 = folder.Path("a10.psd"),
                  b = folder.Path("b.psd");
    EXPECT_EQ(PicturesIn(FolderOf(a1)), (std::vector<CString>{a1, a2, a10, b}));

    // A start name that is not in the list still has a place in the order: a5.psd was never
    // created, but it falls between a2 and a10, so Next gives a10 and Previous gives a2. In the
    // same way notes.txt falls after b.psd. An empty path means there is nowhere to go.
    const struct {
        const char* what;
        CString from;
        PictureStep step;
        CString to;
    } cases[] = {
        {"next", a2, PictureStep::Next, a10},
        {"previous", a10, PictureStep::Previous, a2},
        {"first", a10, PictureStep::First, a1},
        {"last", a1, PictureStep::Last, b},
        {"no next past the last", b, PictureStep::Next, CString()},
        {"no previous before the first", a1, PictureStep::Previous, CString()},
        {"from a file gone since", folder.Path("a5.psd"), PictureStep::Next, a10},
        {"back from a file gone since", folder.Path("a5.psd"), PictureStep::Previous, a2},
        {"from a file that is no picture", folder.Path("notes.txt"), PictureStep::Previous, b},
        {"in a folder that is not there", folder.Path("missing/a.psd"), PictureStep::First, CString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StepPicture(c.from, c.step).ToUtf8(), c.to.ToUtf8());
    }
}

// The running dialog, with a folder of pictures: a2 and b are good, a10 is
// no PSD at all.
class FolderDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application has to exist before any widget is made.
        TestApplication();
        theApp.SetDefaultAppName(CString(u"quarnel"));
        m_a1 = m_folder.Add("A1.PSB", GrayPsd(4, 3, 10));
        m_a2 = m_folder.Add("a2.psd", GrayPsd(5, 4, 20));
        m_a10 = m_folder.Add("a10.psd", Bytes{'n', 'o'});
        m_b = m_folder.Add("b.psd", GrayPsd(6, 4, 30));
    }

    // Runs the dialog, with test run from inside its loop.
    void RunDialog(const std::function<void(CQuarnelDlg&)>& test)
    {
        CQuarnelDlg dlg;
        theApp.m_pMainWnd = &dlg;
        // The timer is set before DoModal but fires only once the modal loop turns, so the test
        // finds a created window. A failed ASSERT inside test returns from that lambda alone, so
        // EndDialog is still reached and DoModal returns.
        QTimer::singleShot(0, [&] {
            test(dlg);
            dlg.EndDialog(IDOK);
        });
        dlg.DoModal();
        // dlg is destroyed at the end of this function, so the global pointer must not outlive it.
        theApp.m_pMainWnd = nullptr;
    }

    Folder m_folder;
    CString m_a1, m_a2, m_a10, m_b;
};

std::u16string Caption(HWND hWnd)
{
    WCHAR text[512] = {};
    GetWindowTextW(hWnd, text, 512);
    return text;
}

void PressKey(HWND hWnd, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // sendEvent delivers at once and straight to the given widget, whatever has the focus. It
    // returns after the handler has finished, including any message box the handler runs.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(platform::WidgetOf(hWnd), &press);
}

TEST_F(FolderDlgTest, PictureKeysStepThroughTheFolderAndTheCaptionNamesTheFile)
{
    RunDialog([this](CQuarnelDlg& dlg) {
        EXPECT_EQ(Caption(dlg.m_hWnd), u"Quarnel") << "no file yet";
        PressKey(dlg.m_hWnd, Qt::Key_Right);
        EXPECT_TRUE(dlg.m_strFile.IsEmpty()) << "no folder to step through yet";

        ASSERT_TRUE(dlg.OpenFile(m_a2));
        EXPECT_EQ(Caption(dlg.m_hWnd), u"a2.psd \u2013 Quarnel");
        int nBoxes = 0;
        const auto answerBoxes = [&nBoxes] {
            WhenDialogShows<QMessageBox>([&nBoxes](QMessageBox* box) {
                ++nBoxes;
                box->accept();
            });
        };
        // The rows form one walk, each starting where the row before ended, through A1, a2, a10,
        // b; they cannot be reordered on their own. A failed file still becomes the current one:
        // Right goes from a2 to the broken a10, and Page Down then goes on to b rather than back
        // to a10.
        const struct {
            const char* what;
            Qt::Key key;
            CString to;
            bool bFails;
        } steps[] = {
            {"Right to a file that fails", Qt::Key_Right, m_a10, true},
            {"on from the failed one", Qt::Key_PageDown, m_b, false},
            {"not past the last", Qt::Key_Space, m_b, false},
            {"Home", Qt::Key_Home, m_a1, false},
            {"End", Qt::Key_End, m_b, false},
            {"Left", Qt::Key_Left, m_a10, true},
            {"Page Up", Qt::Key_PageUp, m_a2, false},
            {"Backspace", Qt::Key_Backspace, m_a1, false},
            {"not before the first", Qt::Key_Left, m_a1, false},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            const int nBefore = nBoxes;
            // The answer must be set up before the key is pressed, because the press does not
            // return while the failure's box is open.
            if (step.bFails)
                answerBoxes();
            PressKey(dlg.m_hWnd, step.key);
            EXPECT_EQ(dlg.m_strFile.ToUtf8(), step.to.ToUtf8());
            EXPECT_EQ(dlg.m_nLoadResult == 0, !step.bFails);
            EXPECT_EQ(nBoxes - nBefore, step.bFails ? 1 : 0);
            EXPECT_EQ(Caption(dlg.m_hWnd), NameOf(step.to).Text() + u" \u2013 Quarnel");
        }
        // Space on the focused Open button steps too, and opens no file dialog.
        platform::WidgetOf(GetDlgItem(dlg.m_hWnd, IDC_OPEN))->setFocus();
        // The walk above ended on A1, so one step forward is a2.
        PressKey(GetDlgItem(dlg.m_hWnd, IDC_OPEN), Qt::Key_Space);
        EXPECT_EQ(dlg.m_strFile.ToUtf8(), m_a2.ToUtf8());
        EXPECT_EQ(FindShownDialog<QFileDialog>(), nullptr);
    });
}

TEST_F(FolderDlgTest, TheOpenDialogStartsInTheShownFilesFolder)
{
    RunDialog([this](CQuarnelDlg& dlg) {
        ASSERT_TRUE(dlg.OpenFile(m_b));
        QString folder;
        // Set up before the command is sent, since SendMessageW returns only after the file dialog
        // has closed. Rejecting it leaves the shown file alone, and folder is filled by the time
        // it is compared.
        WhenDialogShows<QFileDialog>([&folder](QFileDialog* shown) {
            folder = shown->directory().absolutePath();
            shown->reject();
        });
        SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OPEN, BN_CLICKED), 0);
        EXPECT_EQ(folder.toStdString(), m_folder.Where().string());
    });
}

// Plays a drag the way Qt delivers it: a widget that refuses the enter event gets no drop.
// bAccepted tells only about the enter event.
void Drop(HWND hWnd, const QList<QUrl>& urls, bool& bAccepted)
{
    QMimeData data;
    data.setUrls(urls);
    QWidget* widget = platform::WidgetOf(hWnd);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    bAccepted = enter.isAccepted();
    if (!bAccepted)
        return;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    // Lets anything the drop has queued run before the caller looks at the dialog.
    QCoreApplication::processEvents();
}

TEST_F(FolderDlgTest, ADroppedFileOpensTheFirstLocalOne)
{
    RunDialog([this](CQuarnelDlg& dlg) {
        bool bAccepted = false;
        Drop(dlg.m_hWnd, {QUrl(QStringLiteral("https://example.org/x.psd"))}, bAccepted);
        EXPECT_FALSE(bAccepted) << "no local file in it";
        EXPECT_TRUE(dlg.m_strFile.IsEmpty());

        const QUrl b = QUrl::fromLocalFile(QString::fromStdString(m_b.ToUtf8()));
        const QUrl a2 = QUrl::fromLocalFile(QString::fromStdString(m_a2.ToUtf8()));
        // The web address is passed over and b wins over a2, so the order of the dropped list
        // decides, not the natural order of names.
        Drop(dlg.m_hWnd, {QUrl(QStringLiteral("https://example.org/x.psd")), b, a2}, bAccepted);
        EXPECT_TRUE(bAccepted);
        EXPECT_EQ(dlg.m_strFile.ToUtf8(), m_b.ToUtf8());
        EXPECT_EQ(dlg.m_nLoadResult, 0);
        EXPECT_EQ(Caption(dlg.m_hWnd), u"b.psd \u2013 Quarnel");
    });
}

TEST_F(FolderDlgTest, CtrlCCopiesThePictureAsAnImage)
{
    RunDialog([this](CQuarnelDlg& dlg) {
        // The clipboard outlives a single test, so an image left there earlier would spoil the
        // check that nothing is copied.
        QGuiApplication::clipboard()->clear();
        PressKey(dlg.m_hWnd, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull()) << "nothing shown, nothing copied";

        ASSERT_TRUE(dlg.OpenFile(m_b));
        PressKey(dlg.m_hWnd, Qt::Key_C, Qt::ControlModifier);
        const QImage copied = QGuiApplication::clipboard()->image();
        // The size is asserted first because the pixel reads below are valid only inside a 6 x 4
        // image; (5, 3) is its last pixel. Gray level 30 must come out as 30 in red, green and
        // blue.
        ASSERT_EQ(copied.size(), QSize(6, 4));
        EXPECT_EQ(copied.pixel(0, 0), qRgb(30, 30, 30));
        EXPECT_EQ(copied.pixel(5, 3), qRgb(30, 30, 30));
        // A bitmap handle given to the Win32 clipboard belongs to the system from then on, so the
        // document must not give up its own.
        EXPECT_NE(dlg.m_document.m_hBitmap, nullptr) << "the picture stays the document's";
    });
}

} // namespace
