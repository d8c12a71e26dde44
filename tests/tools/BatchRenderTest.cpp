// The batch form: each input into its own document and its own file in the
// output folder, several at once, lines in the order of the inputs.
#include "psd/LoadResult.h"
#include "tests/tools/ToolTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs the render command on several inputs with one output folder and checks the exit code, the
// text on both output streams and the files left behind. The fixture supplies a scratch folder
// with an "out" folder inside it, a set of valid pictures and the path expected for each output.
// Each test writes its inputs, passes them to RunCommand in a chosen order and compares the
// messages with text built from the same paths. The pictures differ in width where a test must
// tell which input ended up under a shared name.
class BatchRender : public testing::Test {
protected:
    // The output folder has to exist before a run, because the command refuses a missing one
    // instead of creating it.
    void SetUp() override { std::filesystem::create_directory(m_folder / "out"); }

    // Inputs of different sizes, so that they finish out of order.
    std::vector<std::string> Inputs(int count)
    {
        std::vector<std::string> inputs;
        for (int i = 0; i < count; ++i) {
            // The sizes fall as i rises: with a count of 6, the first picture is 152 x 76 and the
            // last 32 x 16. The slowest work therefore comes first, and lines printed in order of
            // completion would show up as out of order.
            const int size = 8 + (count - i) * 24;
            inputs.push_back(
                m_folder.Write("picture" + std::to_string(i) + ".psd", RgbPsdOfSize(size, size / 2, i)).string());
        }
        return inputs;
    }

    // Joined the same way as the folder passed with -o, since the tests look for this exact path
    // inside the error messages.
    std::string Output(const std::string& name) const { return (m_folder / "out" / name).string(); }

    ScratchFolder m_folder;
};

// The standard output line expected for one input, newline included. Failed loads get such a line
// too, with their own code and meaning.
std::string Line(const std::string& input, int code)
{
    return input + ": load result " + std::to_string(code) + " (" + LoadResult::Meaning(code) + ")\n";
}

TEST_F(BatchRender, WritesEachInputAsTheSingleConversionDoes)
{
    const std::vector<std::string> inputs = Inputs(6);
    for (const char* format : {"png", "bmp"}) {
        SCOPED_TRACE(format);
        // Three jobs for six inputs, so files run side by side and some must wait for a free job.
        std::vector<std::string> arguments{"-j", "3", "--format", format, "-o", (m_folder / "out").string()};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const CommandRun run = RunCommand(arguments);
        EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
        EXPECT_EQ(run.strErr, "");
        std::string lines;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            lines += Line(inputs[i], 0);
            // The single conversion writes outside "out" and gets no --format, only a name with
            // the matching extension. The same file is overwritten for each input, so it must be
            // compared before the next round.
            const std::string single = (m_folder / (std::string("single.") + format)).string();
            ASSERT_EQ(RunCommand({inputs[i], single}).nExit, RenderExit::kWritten);
            EXPECT_EQ(ReadAllBytes(Output("picture" + std::to_string(i) + "." + format)), ReadAllBytes(single)) << i;
        }
        // Comparing the whole text also rules out extra lines and lines mixed together by parallel
        // jobs.
        EXPECT_EQ(run.strOut, lines) << "one line per file, in the order given";
    }
}

TEST_F(BatchRender, AFailedFileFailsTheRunButNotTheOthers)
{
    std::vector<std::string> inputs = Inputs(3);
    const std::string broken = m_folder.Write("broken.psd", {'n', 'o', 'p', 'e'}).string();
    const std::string missing = (m_folder / "missing.psd").string();
    // The broken file goes second and the missing one last, so good inputs stand on both sides of
    // a failure.
    inputs.insert(inputs.begin() + 1, broken);
    inputs.push_back(missing);
    std::vector<std::string> arguments{"-o", (m_folder / "out").string()};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const CommandRun run = RunCommand(arguments);
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    // Three good inputs, one broken and one missing make five lines: a failure adds a message to
    // the error stream but keeps its result line here.
    EXPECT_EQ(std::count(run.strOut.begin(), run.strOut.end(), '\n'), 5);
    EXPECT_NE(run.strOut.find(Line(broken, LoadResult::kBadHeader)), std::string::npos) << run.strOut;
    EXPECT_NE(run.strErr.find(Output("broken.png") + " not written: the load failed (" + broken), std::string::npos)
        << run.strErr;
    EXPECT_NE(run.strErr.find(Output("missing.png") + " not written"), std::string::npos) << run.strErr;
    for (const char* name : {"picture0.png", "picture1.png", "picture2.png"})
        EXPECT_TRUE(std::filesystem::exists(Output(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(Output("broken.png")));
}

TEST_F(BatchRender, QuietShowsOnlyTheFailures)
{
    std::vector<std::string> inputs = Inputs(2);
    const std::string broken = m_folder.Write("broken.psd", {'n', 'o', 'p', 'e'}).string();
    inputs.push_back(broken);
    std::vector<std::string> arguments{"-q", "-o", (m_folder / "out").string()};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    // Quiet wins over a terminal: no progress line either.
    const CommandRun run = RunCommand(arguments, true);
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    EXPECT_EQ(run.strOut, "");
    // An exact match, so the two good inputs leave no trace on the error stream and no terminal
    // control codes appear there.
    EXPECT_EQ(run.strErr, "quarnel-render: " + Output("broken.png") + " not written: the load failed (" + broken +
                              ": " + LoadResult::Meaning(LoadResult::kBadHeader) + ")\n");
}

TEST_F(BatchRender, AnOutputNameTakenByAnEarlierInputIsNotWrittenAgain)
{
    std::filesystem::create_directory(m_folder / "other");
    const std::string first = m_folder.Write("same.psd", RgbPsdOfSize(4, 4, 1)).string();
    // Both inputs come down to same.png, as the folder and the extension, whatever its case, play
    // no part in the output name.
    const std::string second = m_folder.Write("other/same.PSD", RgbPsdOfSize(6, 6, 2)).string();
    const CommandRun run = RunCommand({"-o", (m_folder / "out").string(), first, second});
    // Both files are valid, yet the run fails because one of them got no output.
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    EXPECT_NE(run.strErr.find(Output("same.png") + " not written: " + first + " is written there"), std::string::npos)
        << run.strErr;
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(Output("same.png"), picture, error)) << error;
    // The inputs are 4 and 6 pixels wide, so the width tells whose picture is in the file.
    EXPECT_EQ(picture.nWidth, 4u) << "the first input's picture";
}

TEST_F(BatchRender, TheNameLosesOnlyItsLastExtension)
{
    const std::string input = m_folder.Write("holiday.2024.psd", RgbPsdOfSize(4, 4, 1)).string();
    const std::string bare = m_folder.Write("bare", RgbPsdOfSize(4, 4, 2)).string();
    const CommandRun run = RunCommand({"-s", "2", "-o", (m_folder / "out").string(), input, bare});
    EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder / "out"))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no particular order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    // Only ".psd" is dropped from the first name, and "bare" has nothing to drop. The exact list
    // also shows that nothing else is left in the folder.
    EXPECT_EQ(names, (std::vector<std::string>{"bare.png", "holiday.2024.png"}));
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(Output("bare.png"), picture, error)) << error;
    EXPECT_EQ(picture.nWidth, 2u) << "thumbnails in a batch too";
}

TEST_F(BatchRender, AnOutputFolderThatIsNoneFailsBeforeAnyLoad)
{
    const std::vector<std::string> inputs = Inputs(1);
    const std::string file = m_folder.Write("file", {'x'}).string();
    const std::string nowhere = (m_folder / "nowhere").string();
    const struct {
        const char* what;
        std::string strFolder;
        std::string strError;
    } cases[] = {
        {"missing", nowhere, "the folder " + nowhere + " does not exist"},
        {"missing, with a slash", nowhere + "/", "the folder " + nowhere + "/ does not exist"},
        {"a file", file, file + " is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandRun run = RunCommand({"-o", c.strFolder, inputs[0]});
        EXPECT_EQ(run.nExit, RenderExit::kFailed);
        // No result line for the valid input shows that the run stopped before loading it.
        EXPECT_EQ(run.strOut, "");
        EXPECT_EQ(run.strErr, "quarnel-render: " + c.strError + "\n");
    }
}

// Inputs that share an output name: the name goes to the first that loads,
// whichever finishes first, and every message says what happened.
TEST_F(BatchRender, ANameGoesToTheFirstInputThatLoads)
{
    std::filesystem::create_directory(m_folder / "b");
    std::filesystem::create_directory(m_folder / "c");
    std::filesystem::create_directory(m_folder / "d");
    // Offset 4 is the version field just after the four-byte signature; 0, 2 turns version 1 into
    // 2.
    const std::string large = m_folder.Write("x.psb", Patched(SmallRgbPsd(), 4, {0, 2})).string();
    const std::string broken = m_folder.Write("b/x.psd", {'n', 'o', 'p', 'e'}).string();
    const std::string good = m_folder.Write("c/x.psd", RgbPsdOfSize(6, 6, 2)).string();
    const std::string later = m_folder.Write("x.PSD", RgbPsdOfSize(4, 4, 1)).string();
    // One job takes the inputs in turn, while four can have all of them in progress at once; the
    // outcome and messages must be the same.
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("jobs ") + jobs);
        // Clears the picture of the previous round, so that the width below can only come from
        // this run.
        std::filesystem::remove(Output("x.png"));
        const CommandRun run = RunCommand({"-j", jobs, "-o", (m_folder / "out").string(), large, broken, good, later});
        EXPECT_EQ(run.nExit, RenderExit::kFailed);
        PngPicture picture;
        std::string error;
        ASSERT_TRUE(ReadPng(Output("x.png"), picture, error)) << error;
        // 6 is the width of the third input; the fourth, also valid, is 4 wide.
        EXPECT_EQ(picture.nWidth, 6u) << "the first input that loads";
        // The name passes down the inputs one at a time: this message names the next in line,
        // broken, even though that one fails as well and hands the name on to good.
        EXPECT_NE(run.strErr.find(Output("x.png") + " not written: the load failed (" + large +
                                  ": a PSB large document (version 2), which is not supported); the name is left to " +
                                  broken + "\n"),
                  std::string::npos)
            << run.strErr;
        EXPECT_NE(run.strErr.find("the load failed (" + broken + ": " + LoadResult::Meaning(LoadResult::kBadHeader) +
                                  "); the name is left to " + good + "\n"),
                  std::string::npos)
            << run.strErr;
        EXPECT_NE(run.strErr.find(Output("x.png") + " not written: " + good + " is written there\n"), std::string::npos)
            << run.strErr;
        // A failed input must not be named as the owner of the output, even though it came first.
        EXPECT_EQ(run.strErr.find("not written: " + large + " is written"), std::string::npos) << run.strErr;
        // After the name is taken, a failed load says who has it.
        const std::string late = m_folder.Write("d/x.psd", {'n', 'o'}).string();
        // Here the good input comes first, so the message for the failed one ends with the owner
        // of the name instead of saying who it is left to.
        const CommandRun again = RunCommand({"-j", jobs, "-o", (m_folder / "out").string(), good, late});
        EXPECT_NE(again.strErr.find("the load failed (" + late + ": " + LoadResult::Meaning(LoadResult::kBadHeader) +
                                    "); " + good + " is written there\n"),
                  std::string::npos)
            << again.strErr;
    }
}

TEST_F(BatchRender, ProgressOnATerminalIsClearedBeforeEachLine)
{
    const std::vector<std::string> inputs = Inputs(3);
    std::vector<std::string> arguments{"-j", "1", "-o", (m_folder / "out").string()};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const CommandRun run = RunCommand(arguments, true);
    EXPECT_EQ(run.nExit, RenderExit::kWritten);
    // Whatever progress was shown, the last thing on the terminal clears it.
    const std::string clear = "\r\033[K";
    // Without this stop, a shorter text would make the unsigned subtraction below wrap around and
    // substr throw.
    ASSERT_GE(run.strErr.size(), clear.size());
    EXPECT_EQ(run.strErr.substr(run.strErr.size() - clear.size()), clear);
    // The same arguments without a terminal: the error stream stays empty, so a log holds no
    // control codes.
    const CommandRun plain = RunCommand(arguments, false);
    EXPECT_EQ(plain.strErr, "") << "no progress away from a terminal";
}

} // namespace
