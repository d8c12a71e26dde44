// The keyboard in a modal loop: Qt's key presses as the device's key
// messages, offered to the loop's filter once each, accelerator tables read
// from the resources and translated into commands; and posted messages.
#include "platform/window/resources.h"
#include "platform/window/widgets.h"
#include "tests/app/LayoutTestModule.h"
#include "tests/support/ResourceImage.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A table of six entries in the layout test module, with the commands 31 to 36 that the key cases
// expect.
constexpr UINT kAcceleratorTable = 300;

// What a key did in one run of the modal loop: the messages offered to the
// filter and the commands the dialog received.
struct KeyRecord {
    // The dialog and table are what the filter translates with; the two vectors are what the run
    // leaves behind. The same record serves the filter as its context and the window procedure as
    // the window's user data.
    HWND dialog = nullptr;
    HACCEL table = nullptr;
    std::vector<MSG> offered;
    std::vector<std::pair<WPARAM, LPARAM>> commands;
};

// Finds its record in the window's user data, so a window using this procedure must be created
// with a KeyRecord as the last argument. Commands are recorded and then still passed on to the
// default handling.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        reinterpret_cast<KeyRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA))->commands.emplace_back(wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

bool TranslateInto(MSG* message, void* context)
{
    auto* record = static_cast<KeyRecord*>(context);
    // Recorded before translating, so messages that an accelerator takes are listed too. The
    // returned true tells the loop that the message is dealt with.
    record->offered.push_back(*message);
    return TranslateAcceleratorW(record->dialog, record->table, message) != 0;
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        const std::vector<BYTE> bytes = TemplateBytes(LayoutTestModule(), 200);
        // The window keeps a pointer to m_record; TearDown destroys the window while that member
        // still exists.
        m_record.dialog = platform::CreateDialogFromTemplate(LayoutTestModule(), bytes.data(), bytes.size(), nullptr,
                                                             &RecordingProc, reinterpret_cast<LPARAM>(&m_record));
        ASSERT_NE(m_record.dialog, nullptr);
        m_record.table = LoadAcceleratorsW(LayoutTestModule(), MAKEINTRESOURCEW(kAcceleratorTable));
        ASSERT_NE(m_record.table, nullptr);
    }
    void TearDown() override { DestroyWindow(m_record.dialog); }

    // Presses the key on the widget from inside the dialog's modal loop, then
    // ends the loop.
    void PressInModalLoop(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
    {
        HWND dialog = m_record.dialog;
        // The timer can fire only once an event loop runs, which is inside RunModalLoop below,
        // when the filter is in place. sendEvent delivers the press before it returns, so
        // EndDialog comes after the key is handled.
        QTimer::singleShot(0, [=] {
            QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
            QCoreApplication::sendEvent(target, &press);
            EndDialog(dialog, IDOK);
        });
        ShowWindow(dialog, SW_SHOW);
        EXPECT_EQ(platform::RunModalLoop(dialog, &TranslateInto, &m_record), IDOK);
    }

    KeyRecord m_record;
};

// One key press and what must come of it. The text is what Qt says the key typed; empty means that
// no character message follows.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    UINT keyMessage; // WM_KEYDOWN, or WM_SYSKEYDOWN with Alt
    WPARAM virtualKey;
    UINT translated; // the message that became the command; 0: none
    WORD nCommand;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the
// structure's bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyboardKeys : public KeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardKeys, BecomeKeyMessagesAndTheTablesCommands)
{
    const KeyCase& c = GetParam();
    // The key goes to a button in the dialog, so the message must name the button while the
    // command still reaches the dialog.
    HWND button = GetDlgItem(m_record.dialog, 10);
    PressInModalLoop(platform::WidgetOf(button), c.key, c.modifiers, QString::fromLatin1(c.text));

    ASSERT_FALSE(m_record.offered.empty());
    const MSG& first = m_record.offered.front();
    EXPECT_EQ(first.hwnd, button);
    EXPECT_EQ(first.message, c.keyMessage);
    EXPECT_EQ(first.wParam, c.virtualKey);
    EXPECT_EQ(first.lParam & 0xFFFF, 1); // one press
    // Bit 29 of a key message's lParam says that Alt was held.
    EXPECT_EQ((first.lParam >> 29) & 1, c.keyMessage == WM_SYSKEYDOWN ? 1 : 0);
    // The key is offered once (the button ignores it, and Qt hands it on to
    // the dialog), then the character it typed, unless the key was taken.
    const UINT charMessage = c.keyMessage == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    std::vector<UINT> expected{c.keyMessage};
    // A key taken at once types nothing: Ctrl+K leaves just WM_KEYDOWN. Plain K is not taken as a
    // key, so WM_KEYDOWN is followed by WM_CHAR, which gives command 35. Ctrl+Alt+K has no text
    // and stops after WM_SYSKEYDOWN.
    if (c.translated != c.keyMessage && c.text[0] != 0)
        expected.push_back(charMessage);
    std::vector<UINT> offered;
    for (const MSG& m : m_record.offered)
        offered.push_back(m.message);
    EXPECT_EQ(offered, expected);
    if (c.translated == 0) {
        // The window's own handling may still make a command of it (Escape
        // cancels), but no accelerator did.
        for (const auto& command : m_record.commands)
            EXPECT_NE(HIWORD(command.first), 1);
        return;
    }
    // Once a message is translated nothing more is offered for that key, so the last one is the
    // one that made the command.
    EXPECT_EQ(offered.back(), c.translated);
    ASSERT_EQ(m_record.commands.size(), 1u);
    // The high word 1 marks a command from an accelerator, and lParam is 0 because no control sent
    // it.
    EXPECT_EQ(m_record.commands[0].first, MAKEWPARAM(c.nCommand, 1));
    EXPECT_EQ(m_record.commands[0].second, 0);
}

// Modifiers must match exactly: Ctrl+K gives 31 and Ctrl+Shift+K gives 32. The text of a Ctrl key
// is its control character, 0x0B for K and 0x0C for L, and the entry for Ctrl+L is matched by that
// character. Character entries tell upper from lower case, so Shift+K finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardKeys,
    ::testing::Values(
        KeyCase{"CtrlK", Qt::Key_K, Qt::ControlModifier, "\x0b", WM_KEYDOWN, 'K', WM_KEYDOWN, 31},
        KeyCase{"CtrlShiftK", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, "\x0b", WM_KEYDOWN, 'K', WM_KEYDOWN,
                32},
        KeyCase{"AltK", Qt::Key_K, Qt::AltModifier, "k", WM_SYSKEYDOWN, 'K', WM_SYSKEYDOWN, 33},
        KeyCase{"F1", Qt::Key_F1, Qt::NoModifier, "", WM_KEYDOWN, VK_F1, WM_KEYDOWN, 34},
        KeyCase{"PlainKIsTheCharacter", Qt::Key_K, Qt::NoModifier, "k", WM_KEYDOWN, 'K', WM_CHAR, 35},
        KeyCase{"CtrlLIsItsControlCharacter", Qt::Key_L, Qt::ControlModifier, "\x0c", WM_KEYDOWN, 'L', WM_CHAR, 36},
        KeyCase{"ShiftKTypesAnotherCharacter", Qt::Key_K, Qt::ShiftModifier, "K", WM_KEYDOWN, 'K', 0, 0},
        KeyCase{"CtrlAltKHasNoEntry", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, "", WM_SYSKEYDOWN, 'K', 0, 0},
        KeyCase{"EscapeHasNoEntry", Qt::Key_Escape, Qt::NoModifier, "\x1b", WM_KEYDOWN, VK_ESCAPE, 0, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(KeyboardTest, KeysOfAnotherWindowAreNotOffered)
{
    QWidget other;
    other.show();
    // The press is sent while the dialog's loop is running, but to a widget outside the dialog, so
    // the filter must not see it.
    PressInModalLoop(&other, Qt::Key_K, Qt::ControlModifier, QStringLiteral("\x0b"));
    EXPECT_TRUE(m_record.offered.empty());
    EXPECT_TRUE(m_record.commands.empty());
}

TEST_F(KeyboardTest, KeysReachTheWindowWhenNoFilterHandlesThem)
{
    // Without a filter the dialog's own handling runs: Escape cancels.
    HWND dialog = m_record.dialog;
    QTimer::singleShot(0, [dialog] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(platform::WidgetOf(dialog), &escape);
        // Ends the loop whatever Escape did; the test looks at the recorded command, not at this
        // result.
        EndDialog(dialog, 77);
    });
    ShowWindow(dialog, SW_SHOW);
    platform::RunModalLoop(dialog);
    ASSERT_EQ(m_record.commands.size(), 1u);
    EXPECT_EQ(LOWORD(m_record.commands[0].first), IDCANCEL);
}

TEST(AcceleratorTable, IsLoadedOnceAndOnlyFromAcceleratorResources)
{
    TestApplication();
    HACCEL table = LoadAcceleratorsW(LayoutTestModule(), MAKEINTRESOURCEW(kAcceleratorTable));
    ASSERT_NE(table, nullptr);
    // Loading the same table again must give the same handle, not a second copy.
    EXPECT_EQ(LoadAcceleratorsW(LayoutTestModule(), MAKEINTRESOURCEW(kAcceleratorTable)), table);
    EXPECT_EQ(LoadAcceleratorsW(LayoutTestModule(), MAKEINTRESOURCEW(301)), nullptr);
    EXPECT_EQ(LoadAcceleratorsW(LayoutTestModule(), MAKEINTRESOURCEW(200)), nullptr); // a dialog
    ASSERT_EQ(table->entries.size(), 6u);
    EXPECT_EQ(table->entries[0].fVirt, FVIRTKEY | FCONTROL);
    // An entry with no flags is matched by character, here 0x0C for Ctrl+L. It is the last of the
    // six, and the 0x80 bit that marks a table's end does not show in fVirt.
    EXPECT_EQ(table->entries[5].fVirt, 0);
    EXPECT_EQ(table->entries[5].key, 0x0C);
    EXPECT_EQ(table->entries[5].cmd, 36);
    MSG message{nullptr, WM_KEYDOWN, 'K', 1, 0, {}};
    // With no window to receive a command, nothing is translated.
    EXPECT_EQ(TranslateAcceleratorW(nullptr, table, &message), 0);
}

// A one-resource image holding an accelerator table of the given bytes.
std::vector<BYTE> AcceleratorImage(const std::vector<BYTE>& table)
{
    // The header states the size of the data, so it has to be built from the same table that is
    // appended.
    std::vector<BYTE> image = ResourceHeader(static_cast<DWORD>(table.size()), 9, 1); // RT_ACCELERATOR
    image.insert(image.end(), table.begin(), table.end());
    return image;
}

TEST(AcceleratorTable, ReadsNoFurtherThanTheLastEntryOrTheResourcesEnd)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        std::size_t nEntries;
    };
    // An entry takes eight bytes: flags, key, command and padding, two bytes each. The first case
    // holds two entries, but 0x89 contains the end flag 0x80, so only one is read. Twelve bytes
    // make one whole entry, the remaining four being ignored, and four bytes alone make none.
    const Case cases[] = {
        {"ends at the flagged entry", {0x89, 0, 'A', 0, 1, 0, 0, 0, 0x01, 0, 'B', 0, 2, 0, 0, 0}, 1},
        {"unflagged: the resource's end", {0x01, 0, 'A', 0, 1, 0, 0, 0, 0x01, 0, 'B', 0, 2, 0, 0, 0}, 2},
        {"a cut entry is no entry", {0x01, 0, 'A', 0, 1, 0, 0, 0, 0x01, 0, 'B', 0}, 1},
        {"nothing whole: no table", {0x81, 0, 'A', 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> image = AcceleratorImage(c.bytes);
        HMODULE module = platform::CreateResourceModule({image.data(), image.size()});
        // The resource is found in each case, so a null table comes from its contents and not from
        // a failed lookup.
        ASSERT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), RT_ACCELERATOR), nullptr);
        HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(1));
        EXPECT_EQ(table != nullptr ? table->entries.size() : 0u, c.nEntries);
        // Freed before image goes out of scope, so the module does not outlast the bytes it was
        // made from.
        platform::FreeResourceModule(module);
    }
}

TEST(PostMessage, ComesFromTheLoopAndNotForAWindowThatWent)
{
    TestApplication();
    KeyRecord record;
    // Both windows write to this one record, so it shows the order across them and would reveal a
    // command delivered to the destroyed one.
    const std::vector<BYTE> bytes = TemplateBytes(LayoutTestModule(), 200);
    HWND stays = platform::CreateDialogFromTemplate(LayoutTestModule(), bytes.data(), bytes.size(), nullptr,
                                                    &RecordingProc, reinterpret_cast<LPARAM>(&record));
    HWND goes = platform::CreateDialogFromTemplate(LayoutTestModule(), bytes.data(), bytes.size(), nullptr,
                                                   &RecordingProc, reinterpret_cast<LPARAM>(&record));
    ASSERT_TRUE(PostMessageW(stays, WM_COMMAND, MAKEWPARAM(41, 0), 0));
    ASSERT_TRUE(PostMessageW(goes, WM_COMMAND, MAKEWPARAM(42, 0), 0));
    ASSERT_TRUE(PostMessageW(stays, WM_COMMAND, MAKEWPARAM(43, 0), 0));
    EXPECT_TRUE(record.commands.empty()); // not yet: queued
    // Destroyed while command 42 is still queued: that message must vanish, and a new post to the
    // handle must fail.
    DestroyWindow(goes);
    EXPECT_FALSE(PostMessageW(goes, WM_COMMAND, MAKEWPARAM(44, 0), 0));
    QCoreApplication::processEvents();
    // Commands 41 and 43 remain, in the order they were posted, although the one between them was
    // dropped.
    ASSERT_EQ(record.commands.size(), 2u);
    EXPECT_EQ(LOWORD(record.commands[0].first), 41);
    EXPECT_EQ(LOWORD(record.commands[1].first), 43);
    DestroyWindow(stays);
}

} // namespace
