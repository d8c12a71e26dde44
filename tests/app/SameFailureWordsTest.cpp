// The viewer's box and the converter tell a failed load in the same words:
// a large document, a depth that is not shown, and a picture over the
// memory limit that the environment set, with its figure and the variable.
#include "app/QuarnelApp.h"
#include "app/QuarnelDlg.h"
#include "app/resource.h"
#include "tests/app/DialogDriver.h"
#include "tests/app/QtApplication.h"
#include "tests/tools/ToolTestSupport.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct WordsCase {
    const char* name;
    Bytes file;
    const char* szLimit;              // QUARNEL_MEMORY_LIMIT for both; null: unset
    std::vector<std::string> mustSay; // what the words name
};

void PrintTo(const WordsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The meaning in the converter's line "PATH: load result N (MEANING)".
std::string ConverterMeaning(const std::string& line, const std::string& path)
{
    const std::string head = path + ": load result ";
    if (line.rfind(head, 0) != 0 || line.size() < 2 || line.substr(line.size() - 2) != ")\n")
        return "";
    const std::size_t open = line.find(" (", head.size());
    return open == std::string::npos ? "" : line.substr(open + 2, line.size() - open - 4);
}

// The text of the box the viewer shows when it opens path.
std::string ViewerText(const std::string& path)
{
    TestApplication();
    theApp.SetDefaultAppName(CString(u"quarnel"));
    auto dialog = std::make_unique<CQuarnelDlg>();
    EXPECT_TRUE(dialog->Create(IDD_MAIN));
    theApp.m_pMainWnd = dialog.get();
    std::string text;
    WhenDialogShows<QMessageBox>([&text](QMessageBox* box) {
        text = box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(dialog->OpenFile(CString::FromUtf8(path)));
    theApp.m_pMainWnd = nullptr;
    return text;
}

class SameFailureWords : public testing::TestWithParam<WordsCase> {
protected:
    void TearDown() override { unsetenv("QUARNEL_MEMORY_LIMIT"); }
};

TEST_P(SameFailureWords, InTheViewersBoxAndTheConvertersLine)
{
    const WordsCase& c = GetParam();
    if (c.szLimit != nullptr)
        setenv("QUARNEL_MEMORY_LIMIT", c.szLimit, 1);
    ScratchFolder folder;
    const std::string input = folder.Write("refused.psd", c.file).string();

    const CommandRun run = RunCommand({input, (folder / "out.bmp").string()});
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    const std::string meaning = ConverterMeaning(run.strOut, input);
    ASSERT_FALSE(meaning.empty()) << run.strOut;
    for (const std::string& part : c.mustSay)
        EXPECT_NE(meaning.find(part), std::string::npos) << part << " in " << meaning;

    std::string sentence = meaning;
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    EXPECT_EQ(ViewerText(input), "\u201C" + input + "\u201D cannot be shown.\n\n" + sentence + ".");
}

// A 512 x 512 picture needs 1.5 MiB of bitmap, beyond a 1 MiB limit.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SameFailureWords,
    testing::Values(WordsCase{"LargeDocument", SmallRgbPsdWithVersion(2), nullptr, {"PSB", "version 2"}},
                    WordsCase{"ThirtyTwoBits", RgbPsdOfDepth(32), nullptr, {"32 bits per channel"}},
                    WordsCase{"OverTheMemoryLimit",
                              RgbPsdOfSize(1024, 1024, 1),
                              "2M",
                              {"memory limit of 2 MiB", "QUARNEL_MEMORY_LIMIT", "needs 4 MiB"}}),
    [](const testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.name); });

} // namespace
