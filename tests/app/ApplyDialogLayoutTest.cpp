// The relayout of an existing dialog after a template: what moves, what is
// refreshed, what stays, and the result, on the handheld's screen and on a
// grown one.
#include "app/ApplyDialogLayout.h"

#include "platform/core/gdi.h"
#include "platform/window/images_p.h"
#include "tests/app/LayoutTestModule.h"
#include "tests/app/TestScreens.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Every test gets a fresh dialog built from template 200 and shown on the screen the test is run
// for, then lays it out again from another template of the same module and compares the controls
// before and after. Expected places are given in dialog units and mapped through the dialog
// itself, so the same numbers serve both screens.
class ApplyDialogLayoutTest : public ::testing::TestWithParam<TestScreen> {
protected:
    void SetUp() override
    {
        m_hDlg = CreateLayoutTestDialog();
        ASSERT_NE(m_hDlg, nullptr);
        ASSERT_TRUE(ShowOnTestScreen(m_hDlg, GetParam()));
        // The tests read these controls without checking for them, so a missing one stops the test
        // here, before its body runs.
        for (int id : {10, 11, 12, 13, 14, 15})
            ASSERT_NE(GetDlgItem(m_hDlg, id), nullptr) << id;
    }
    void TearDown() override { DestroyWindow(m_hDlg); }

    bool Apply(UINT id) { return ApplyDialogLayout(LayoutTestModule(), m_hDlg, MAKEINTRESOURCEW(id)); }
    // The handle the control holds now, not a copy of the image: the tests tell a kept image from
    // a replaced one by comparing handles.
    HANDLE Image(int id, WPARAM type)
    {
        return reinterpret_cast<HANDLE>(SendDlgItemMessageW(m_hDlg, id, STM_GETIMAGE, type, 0));
    }

    // Starts as null because TearDown runs even when SetUp has failed, and then passes on whatever
    // is here.
    HWND m_hDlg = nullptr;
};

TEST_P(ApplyDialogLayoutTest, MovesAndRefreshesOnlyTheListedControls)
{
    const RECT before10 = ControlRect(m_hDlg, 10);
    const RECT before12 = ControlRect(m_hDlg, 12);
    const RECT before14 = ControlRect(m_hDlg, 14);
    const HANDLE icon = Image(12, IMAGE_ICON);
    ASSERT_NE(icon, nullptr);
    // A text of the test's own, so that a refresh of control 10 from a template would show as its
    // loss.
    SetDlgItemTextW(m_hDlg, 10, u"Changed");

    EXPECT_TRUE(Apply(201));

    // The last two numbers are a size: 100, 100, 50, 12 has its edges at 100, 100, 150 and 112
    // before the mapping to pixels.
    EXPECT_EQ(ControlRect(m_hDlg, 11), DialogUnits(m_hDlg, 100, 100, 50, 12));
    EXPECT_EQ(ControlRect(m_hDlg, 13), DialogUnits(m_hDlg, 150, 120, 30, 25));
    EXPECT_EQ(ControlText(m_hDlg, 11), u"Moved");
    EXPECT_EQ(ControlRect(m_hDlg, 10), before10);
    EXPECT_EQ(ControlRect(m_hDlg, 12), before12);
    EXPECT_EQ(ControlRect(m_hDlg, 14), before14);
    EXPECT_EQ(ControlText(m_hDlg, 10), u"Changed");
    EXPECT_EQ(Image(12, IMAGE_ICON), icon);
}

TEST_P(ApplyDialogLayoutTest, EmptyTitleEmptiesTheText)
{
    // Template 202 has no font in its header: the walk must not skip one.
    EXPECT_TRUE(Apply(202));
    // Control 10 started as "One", so an empty title is a text to set, not a sign to leave the old
    // one.
    EXPECT_EQ(ControlText(m_hDlg, 10), u"");
    EXPECT_EQ(ControlText(m_hDlg, 11), u"");
    EXPECT_EQ(ControlRect(m_hDlg, 10), DialogUnits(m_hDlg, 6, 6, 40, 14));
    EXPECT_EQ(ControlRect(m_hDlg, 11), DialogUnits(m_hDlg, 6, 26, 40, 10));
}

TEST_P(ApplyDialogLayoutTest, MissingImagesKeepTheOldOnesAlive)
{
    const HANDLE icon = Image(12, IMAGE_ICON);
    const HANDLE bitmap = Image(13, IMAGE_BITMAP);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(bitmap, nullptr);
    const int icons = platform::LiveIconCount();

    EXPECT_TRUE(Apply(203));

    EXPECT_EQ(Image(12, IMAGE_ICON), icon);
    EXPECT_EQ(Image(13, IMAGE_BITMAP), bitmap);
    // With the handle unchanged as well, an equal count means no icon was loaded and left behind.
    EXPECT_EQ(platform::LiveIconCount(), icons);
    // Still a live bitmap (a freed one would trip the address sanitizer).
    EXPECT_EQ(static_cast<HBITMAP>(bitmap)->nWidth, 4);
}

TEST_P(ApplyDialogLayoutTest, LoadedImagesReplaceAndReleaseTheOldOnes)
{
    // From the relayout on, these two are only values to compare; the images behind them may be
    // gone.
    const HANDLE icon = Image(12, IMAGE_ICON);
    const HANDLE bitmap = Image(13, IMAGE_BITMAP);
    const int icons = platform::LiveIconCount();

    EXPECT_TRUE(Apply(204));

    EXPECT_NE(Image(12, IMAGE_ICON), nullptr);
    EXPECT_NE(Image(12, IMAGE_ICON), icon);
    EXPECT_NE(Image(13, IMAGE_BITMAP), nullptr);
    EXPECT_NE(Image(13, IMAGE_BITMAP), bitmap);
    EXPECT_EQ(platform::LiveIconCount(), icons); // one loaded, one destroyed
}

TEST_P(ApplyDialogLayoutTest, SelectionsAreKeptOrStayAbsent)
{
    for (const WCHAR* text : {u"a", u"b", u"c"}) {
        SendDlgItemMessageW(m_hDlg, 14, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendDlgItemMessageW(m_hDlg, 15, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    struct Case {
        int list;
        int combo;
    };
    // Neither, both, only the list and only the combo have a selection. All cases share one
    // dialog, so each sets both controls anew; -1 clears a selection.
    for (const Case c : {Case{-1, -1}, Case{2, 1}, Case{0, -1}, Case{-1, 2}}) {
        SCOPED_TRACE(testing::Message() << "list " << c.list << ", combo " << c.combo);
        SendDlgItemMessageW(m_hDlg, 14, LB_SETCURSEL, static_cast<WPARAM>(c.list), 0);
        SendDlgItemMessageW(m_hDlg, 15, CB_SETCURSEL, static_cast<WPARAM>(c.combo), 0);
        EXPECT_TRUE(Apply(205));
        // With nothing selected the control answers -1, which is the very value the case holds.
        EXPECT_EQ(SendDlgItemMessageW(m_hDlg, 14, LB_GETCURSEL, 0, 0), c.list);
        EXPECT_EQ(SendDlgItemMessageW(m_hDlg, 15, CB_GETCURSEL, 0, 0), c.combo);
        // Shows that the list really was laid out, so its selection outlived a relayout rather
        // than being passed over.
        EXPECT_EQ(ControlRect(m_hDlg, 14), DialogUnits(m_hDlg, 70, 5, 60, 40));
    }
}

TEST_P(ApplyDialogLayoutTest, TwoUnnamedItemsGiveFalseAfterTheMoves)
{
    // False does not mean that nothing was done: the moves checked below are made all the same.
    EXPECT_FALSE(Apply(206));
    // Both items found the dialog's one unnamed control; the last move holds.
    EXPECT_EQ(ControlRect(m_hDlg, 0xFFFF), DialogUnits(m_hDlg, 130, 35, 40, 10));
    EXPECT_EQ(ControlText(m_hDlg, 0xFFFF), u"Five");
}

TEST_P(ApplyDialogLayoutTest, MissingControlGivesFalseAndTheOthersAreLaidOut)
{
    // An item without a control makes the result false but does not end the walk: the other items
    // still place their controls and set their texts.
    EXPECT_FALSE(Apply(207));
    EXPECT_EQ(ControlRect(m_hDlg, 10), DialogUnits(m_hDlg, 8, 8, 40, 14));
    EXPECT_EQ(ControlText(m_hDlg, 10), u"First");
    EXPECT_EQ(ControlRect(m_hDlg, 11), DialogUnits(m_hDlg, 8, 50, 40, 10));
    EXPECT_EQ(ControlText(m_hDlg, 11), u"Last");
}

TEST_P(ApplyDialogLayoutTest, UnknownTemplateChangesNothing)
{
    const RECT before = ControlRect(m_hDlg, 10);
    EXPECT_FALSE(Apply(999));
    // Template 201 is in the test module, so here only the null module can be the cause.
    EXPECT_FALSE(ApplyDialogLayout(nullptr, m_hDlg, MAKEINTRESOURCEW(201)));
    EXPECT_EQ(ControlRect(m_hDlg, 10), before);
    EXPECT_EQ(ControlText(m_hDlg, 10), u"One");
}

// A module whose one resource is the given template, ending exactly where
// the template ends, so that a read past it is a read past the allocation.
class OneTemplateModule {
public:
    explicit OneTemplateModule(const std::vector<BYTE>& bytes)
    {
        // A resource header of eight 32-bit values, hence the 32 in the second. The third and
        // fourth name the resource by numbers: type 5, a dialog, and 0x00C8, which is 200.
        // Whatever template the bytes came from, it is therefore found as 200.
        const DWORD header[8] = {static_cast<DWORD>(bytes.size()), 32, 0x0005FFFF, 0x00C8FFFF, 0, 0x04091030, 0, 0};
        m_image.resize(sizeof header + bytes.size());
        std::memcpy(m_image.data(), header, sizeof header);
        if (!bytes.empty())
            std::memcpy(m_image.data() + sizeof header, bytes.data(), bytes.size());
        m_module = platform::CreateResourceModule({m_image.data(), m_image.size()});
    }
    // The destructor's body runs before the members are destroyed, so the module is freed while
    // the bytes it was made from still exist.
    ~OneTemplateModule() { platform::FreeResourceModule(m_module); }
    // A copy would free the same module a second time.
    OneTemplateModule(const OneTemplateModule&) = delete;
    OneTemplateModule& operator=(const OneTemplateModule&) = delete;
    HMODULE Get() const { return m_module; }

private:
    std::vector<BYTE> m_image;
    HMODULE m_module = nullptr;
};

TEST_P(ApplyDialogLayoutTest, DamagedTemplateGivesFalseAndStaysInsideItsBytes)
{
    const std::vector<BYTE> whole = TemplateBytes(LayoutTestModule(), 200);
    ASSERT_FALSE(whole.empty());
    {
        // The uncut template must succeed first; otherwise the failures below could come from the
        // wrapping and not from the cut.
        OneTemplateModule module(whole);
        EXPECT_TRUE(ApplyDialogLayout(module.Get(), m_hDlg, MAKEINTRESOURCEW(200)));
    }
    // Each length from no bytes up to one short of the whole, so the cut falls once at every place
    // in the header and the items.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        OneTemplateModule module(std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<long>(length)));
        EXPECT_FALSE(ApplyDialogLayout(module.Get(), m_hDlg, MAKEINTRESOURCEW(200))) << length << " bytes";
    }
}

TEST_P(ApplyDialogLayoutTest, CreationDataRunningPastTheEndGivesFalse)
{
    // Template 202: 18 header bytes, no menu, class or title (2 bytes each),
    // no font; the first item at 24 has its class at 42, its empty title at
    // 46 and its creation data size at 48.
    std::vector<BYTE> bytes = TemplateBytes(LayoutTestModule(), 202);
    // Bytes 48 and 49 are overwritten below and must exist; the 0xFF at 42, where a class given by
    // number begins, confirms the offsets worked out above.
    ASSERT_GT(bytes.size(), 50u);
    ASSERT_EQ(bytes[42], 0xFF);
    // Low byte first, the two make 0xFFF0: creation data of 65520 bytes, which the template does
    // not have.
    bytes[48] = 0xF0;
    bytes[49] = 0xFF;
    OneTemplateModule module(bytes);
    EXPECT_FALSE(ApplyDialogLayout(module.Get(), m_hDlg, MAKEINTRESOURCEW(200)));
}

INSTANTIATE_TEST_SUITE_P(Screens, ApplyDialogLayoutTest, ::testing::Values(kHandheldScreen, kGrownScreen),
                         TestScreenName);

// Stands outside the fixture, whose SetUp insists on a dialog with its controls.
TEST(ApplyDialogLayoutBeforeControls, FindsNoneAndChangesNothing)
{
    // The other tests get the application through CreateLayoutTestDialog; this one makes its
    // dialog directly and must ask for it first.
    TestApplication();
    // A dialog window whose controls do not exist yet: no items of its own.
    const DLGTEMPLATE empty{WS_POPUP, 0, 0, 0, 0, 100, 100};
    // The six zero bytes after the header are the empty menu, class and title, two bytes each. The
    // style asks for no font, so nothing more follows.
    std::vector<BYTE> bytes(sizeof empty + 6, 0);
    std::memcpy(bytes.data(), &empty, sizeof empty);
    HWND dialog =
        platform::CreateDialogFromTemplate(LayoutTestModule(), bytes.data(), bytes.size(), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(ApplyDialogLayout(LayoutTestModule(), dialog, MAKEINTRESOURCEW(200)));
    // The relayout must not create the controls that template 200 lists, only look for them.
    EXPECT_TRUE(platform::WidgetOf(dialog)->findChildren<QWidget*>().isEmpty());
    DestroyWindow(dialog);
}

} // namespace
