// "-" for the picture on standard output and for a PSD file coming in on
// standard input, in-process and through the real program's pipes.
#include "tests/tools/ToolTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

struct StandardOutputCase {
    const char* what;
    std::vector<std::string> options;
    const char* szSameAs; // the output name that gives the same bytes
};

TEST(StandardOutput, GetsThePictureAndTheLinesGoToTheErrors)
{
    ScratchFolder folder;
    const std::string input = folder.Write("rgb.psd", SmallRgbPsd()).string();
    const StandardOutputCase cases[] = {
        {"PNG unless told", {}, "same.png"},
        {"the format asked for", {"--format", "bmp"}, "same.bmp"},
        {"a thumbnail", {"-s", "2"}, "same.png"},
    };
    for (const StandardOutputCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {input, "-"});
        const CommandRun run = RunCommand(arguments);
        EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
        EXPECT_EQ(run.strErr, input + ": load result 0 (picture loaded)\n");
        arguments.back() = (folder / c.szSameAs).string();
        ASSERT_EQ(RunCommand(arguments).nExit, RenderExit::kWritten);
        EXPECT_EQ(Bytes(run.strOut.begin(), run.strOut.end()), ReadAllBytes(folder / c.szSameAs));
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"rgb.psd", "same.bmp", "same.png"})) << "no file named -";
}

TEST(StandardOutput, GetsNothingWhenTheLoadFails)
{
    ScratchFolder folder;
    const std::string input = folder.Write("broken.psd", {'n', 'o', 'p', 'e'}).string();
    const CommandRun run = RunCommand({input, "-"});
    EXPECT_EQ(run.nExit, RenderExit::kFailed);
    EXPECT_EQ(run.strOut, "");
    EXPECT_NE(run.strErr.find("standard output not written: the last load failed"), std::string::npos) << run.strErr;
}

// The real program under sh, so that its standard streams are files and
// pipes; returns its exit status.
int RunShell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardInput, IsLoadedFromAPipeOrAFile)
{
    ScratchFolder folder;
    const std::filesystem::path input = folder.Write("rgb.psd", SmallRgbPsd());
    const std::string binary = ShellQuoted(QUARNEL_RENDER_BINARY);
    ASSERT_EQ(RunShell(binary + " -q " + ShellQuoted(input) + " " + ShellQuoted(folder / "want.png")), 0);
    const struct {
        const char* what;
        std::string command;
    } cases[] = {
        {"a pipe to a file",
         "cat " + ShellQuoted(input) + " | " + binary + " - " + ShellQuoted(folder / "got.png") + " >/dev/null"},
        {"a file to a pipe",
         binary + " - - < " + ShellQuoted(input) + " 2>/dev/null | cat > " + ShellQuoted(folder / "got.png")},
        {"read once, loaded twice",
         "cat " + ShellQuoted(input) + " | " + binary + " - - " + ShellQuoted(folder / "got.png") + " >/dev/null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder / "got.png");
        EXPECT_EQ(RunShell(c.command), 0) << c.command;
        EXPECT_EQ(ReadAllBytes(folder / "got.png"), ReadAllBytes(folder / "want.png"));
    }
}

TEST(StandardInput, ThatIsNoPsdFileFailsWithItsLoadLine)
{
    ScratchFolder folder;
    const std::string command = "echo nope | " + ShellQuoted(QUARNEL_RENDER_BINARY) + " - " +
                                ShellQuoted(folder / "out.png") + " > " + ShellQuoted(folder / "lines") + " 2>&1";
    EXPECT_EQ(RunShell(command), 1);
    const Bytes lines = ReadAllBytes(folder / "lines");
    EXPECT_NE(std::string(lines.begin(), lines.end()).find("-: load result -2"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
}

TEST(StandardOutput, ThatCannotBeWrittenFails)
{
    ScratchFolder folder;
    const std::filesystem::path input = folder.Write("rgb.psd", RgbPsdOfSize(200, 200, 1));
    const std::string command = ShellQuoted(QUARNEL_RENDER_BINARY) + " -q " + ShellQuoted(input) +
                                " - > /dev/full 2> " + ShellQuoted(folder / "errors");
    EXPECT_EQ(RunShell(command), 1);
    const Bytes errors = ReadAllBytes(folder / "errors");
    EXPECT_NE(std::string(errors.begin(), errors.end()).find("quarnel-render: standard output not written"),
              std::string::npos);
}

} // namespace
