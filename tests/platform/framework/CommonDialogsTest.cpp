// The framework's common dialogs on Qt's widget dialogs: the file dialog's
// settings, choosing and cancelling; the message box's icon, caption,
// buttons and result; the busy pointer.
#include "platform/framework/afxdlgs.h"
#include "tests/app/DialogDriver.h"
#include "tests/app/QtApplication.h"
#include "tests/support/TempFile.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Pairs of description and patterns with a bar after each part; the empty description behind the
// last pair ends the list.
constexpr LPCWSTR kPsdFilter = u"PhotoShop Files (*.psd)|*.psd|All Files (*.*)|*.*||";

struct FilterCase {
    const char* name;
    LPCWSTR lpszFilter;
    // Description and patterns in the order the filter string gives them; left empty when no
    // filter is to come out.
    std::vector<std::pair<std::u16string, std::u16string>> expected;
};

TEST(FileDialogFilter, SplitsDescriptionsAndPatternsAtTheBars)
{
    // A description counts only with patterns behind it, so "Lonely|" yields nothing. The first
    // empty description ends the reading: in "A|*.a||B|*.b||" the double bar stops it after A, and
    // B is never reached.
    const FilterCase cases[] = {
        {"two entries", kPsdFilter, {{u"PhotoShop Files (*.psd)", u"*.psd"}, {u"All Files (*.*)", u"*.*"}}},
        {"several patterns", u"Pictures|*.psd;*.psb||", {{u"Pictures", u"*.psd;*.psb"}}},
        {"no end marker", u"Pictures|*.psd", {{u"Pictures", u"*.psd"}}},
        {"a description without patterns", u"Pictures|*.psd|Lonely|", {{u"Pictures", u"*.psd"}}},
        {"ends at the empty description", u"A|*.a||B|*.b||", {{u"A", u"*.a"}}},
        {"empty", u"", {}},
        {"none", nullptr, {}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog is only constructed, not run: the filters can be read before DoModal.
        CFileDialog dialog(TRUE, nullptr, nullptr, 0, c.lpszFilter);
        std::vector<std::pair<std::u16string, std::u16string>> filters;
        for (const CFileDialog::Filter& f : dialog.GetFilters())
            filters.emplace_back(f.strDescription.Text(), f.strPatterns.Text());
        EXPECT_EQ(filters, c.expected);
    }
}

// Runs the test's process in a folder of its own, so that the dialog's
// starting folder is known.
class FileDialogTest : public ::testing::Test {
protected:
    // The old folder is saved before the assertion because GoogleTest calls TearDown even after a
    // fatal failure in SetUp, and TearDown needs a folder to go back to.
    void SetUp() override
    {
        TestApplication();
        m_strOldFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(m_file.Path().parent_path().string())));
    }
    // The current folder belongs to the whole process, so later tests would inherit it. This also
    // runs before m_file is destroyed, so the process has left the file's folder by then.
    void TearDown() override { QDir::setCurrent(m_strOldFolder); }

    TempFile m_file{Bytes{1, 2, 3}, "chosen.psd"};
    QString m_strOldFolder;
};

TEST_F(FileDialogTest, OpensWithTheGivenSettingsInTheCurrentFolder)
{
    CFileDialog dialog(TRUE, u"psd", u"*.psd", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kPsdFilter);
    // 0x1000 for OFN_FILEMUSTEXIST plus 0x4 for OFN_HIDEREADONLY: the constructor adds no flags of
    // its own.
    EXPECT_EQ(dialog.m_ofn.Flags, 0x1004u);
    QStringList nameFilters;
    QString selectedFilter, suffix, folder, typed;
    // Starts at the value the test does not expect, so the check below also fails if the callback
    // never ran.
    bool native = true;
    QFileDialog::FileMode mode{};
    QFileDialog::AcceptMode acceptMode{};
    // Registered before DoModal, which does not return until the dialog closes. The callback
    // copies what it sees into locals, and the checks follow once the dialog is done.
    WhenDialogShows<QFileDialog>([&](QFileDialog* shown) {
        nameFilters = shown->nameFilters();
        selectedFilter = shown->selectedNameFilter();
        suffix = shown->defaultSuffix();
        folder = shown->directory().absolutePath();
        native = !shown->testOption(QFileDialog::DontUseNativeDialog);
        mode = shown->fileMode();
        acceptMode = shown->acceptMode();
        // Qt's widget dialog gives its file name box this object name.
        if (auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            typed = edit->text();
        // Comes last, after everything is read; it closes the dialog and makes DoModal return
        // IDCANCEL.
        shown->reject();
    });

    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Qt takes the patterns from the closing parentheses, so they are appended even where the
    // description already shows them. "*.*" turns into "*", since as a Qt wildcard it would ask
    // for a dot in the name.
    EXPECT_EQ(nameFilters,
              QStringList({QStringLiteral("PhotoShop Files (*.psd) (*.psd)"), QStringLiteral("All Files (*.*) (*)")}));
    // Shown by its description alone: the patterns are not repeated.
    EXPECT_EQ(selectedFilter, QStringLiteral("PhotoShop Files (*.psd)"));
    EXPECT_EQ(suffix, QStringLiteral("psd"));
    EXPECT_EQ(folder, QDir::current().absolutePath());
    EXPECT_FALSE(native);
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(acceptMode, QFileDialog::AcceptOpen);
    // The wildcard name only filters; the name box starts empty.
    EXPECT_TRUE(typed.isEmpty()) << typed.toStdString();
    // Cancelled: no path.
    EXPECT_TRUE(dialog.GetPathName().IsEmpty());
}

TEST_F(FileDialogTest, ANameTypedWithoutExtensionGetsTheDefaultOneAndAFullPath)
{
    // SetUp made the file's folder the current one, so the dialog opens there and the bare stem is
    // enough to name the existing file once ".psd" is added.
    CFileDialog dialog(TRUE, u"psd", u"*.psd", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kPsdFilter);
    const std::string stem = m_file.Path().stem().string();
    WhenDialogShows<QFileDialog>(
        [&](QFileDialog* shown) { TypeFileNameAndAccept(shown, QString::fromStdString(stem)); });

    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), m_file.WidePath());
    EXPECT_EQ(dialog.GetFileName().ToUtf8(), m_file.Path().filename().string());
    // Filters are counted from 1, so this is the PhotoShop entry.
    EXPECT_EQ(dialog.m_ofn.nFilterIndex, 1u);
}

struct MessageBoxCase {
    const char* name;
    UINT nType;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;
    int nResult;
};

TEST(MessageBox, ShowsTheTypesIconAndButtonsAndReturnsThePressedOne)
{
    TestApplication();
    // Without icon bits the button set chooses the icon: a question mark for Yes/No, an
    // exclamation mark for OK and OK/Cancel. Icon bits in nType take precedence over that choice.
    const MessageBoxCase cases[] = {
        {"OK gets the exclamation mark", MB_OK, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {"OK/Cancel too", MB_OKCANCEL, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
         IDCANCEL},
        {"Yes/No gets the question mark", MB_YESNO, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No, IDNO},
        {"an icon of its own stays", MB_OK | MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Ok,
         QMessageBox::Ok, IDOK},
        {"stop", MB_RETRYCANCEL | MB_ICONSTOP, QMessageBox::Critical, QMessageBox::Retry | QMessageBox::Cancel,
         QMessageBox::Retry, IDRETRY},
    };
    for (const MessageBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects NoIcon, so a box that never showed is noticed.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString text;
        // The click closes the box, so its properties are read first.
        WhenDialogShows<QMessageBox>([&](QMessageBox* box) {
            icon = box->icon();
            buttons = box->standardButtons();
            text = box->text();
            box->button(c.press)->click();
        });
        // The tags and the tab must arrive in the box as they are, neither stripped nor escaped.
        EXPECT_EQ(AfxMessageBox(u"a <b>plain</b>\ttext", c.nType), c.nResult);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(text, QStringLiteral("a <b>plain</b>\ttext"));
    }
}

TEST(WaitCursor, ShowsTheBusyPointerWhileItLives)
{
    TestApplication();
    // Override cursors form a stack for the whole application; one left behind by another test
    // would make the last check meaningless.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        // The inner block ends the object's life, and its destructor must take the pointer off
        // again.
        CWaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
