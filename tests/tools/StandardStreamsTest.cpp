// "-" for the picture on standard output and for a PSD file coming in on
// standard input, in-process and through the real program's pipes.
#include "tests/tools/ToolTestSupport.h"
#include "tools/output/StandardInput.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace {

// One run to standard output and the file it has to match; the same options serve for both, and
// only the output name differs.
struct StandardOutputCase {
    const char* what;
    std::vector<std::string> options;
    const char* szSameAs; // the output name that gives the same bytes
};

// Runs each case twice in-process, first with "-" as the output and then with a file name, and
// compares the bytes. With the picture on standard output, the load line has to come out on the
// error stream.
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
        // The output goes last, so that replacing the final argument below turns the same command
        // into one that writes a file.
        arguments.insert(arguments.end(), {input, "-"});
        const CommandRun run = RunCommand(arguments);
        EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
        // Compared whole rather than searched: one load line and nothing more, as a line that
        // strayed into the output would end up among the picture's bytes.
        EXPECT_EQ(run.strErr, input + ": load result 0 (picture loaded)\n");
        arguments.back() = (folder / c.szSameAs).string();
        ASSERT_EQ(RunCommand(arguments).nExit, RenderExit::kWritten);
        EXPECT_EQ(Bytes(run.strOut.begin(), run.strOut.end()), ReadAllBytes(folder / c.szSameAs));
    }
    // Three cases leave two pictures, because the thumbnail is written over the first case's
    // same.png. Names() returns them sorted, so the order here matters.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"rgb.psd", "same.bmp", "same.png"})) << "no file named -";
}

// Four bytes are too short for a PSD header, so there is no picture to send. Standard output has
// to stay empty, and the reason goes to the errors.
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
    // The result of system() is a wait status, not an exit code. For a pipeline it tells of the
    // last command only, and -1 stands for a shell that did not exit normally.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardInput, IsLoadedFromAPipeOrAFile)
{
    ScratchFolder folder;
    const std::filesystem::path input = folder.Write("rgb.psd", SmallRgbPsd());
    const std::string binary = ShellQuoted(QUARNEL_RENDER_BINARY);
    // The reference comes from the same program reading the file by name; without it the
    // comparisons below would mean nothing, hence the ASSERT.
    ASSERT_EQ(RunShell(binary + " -q " + ShellQuoted(input) + " " + ShellQuoted(folder / "want.png")), 0);
    // The last "-" is the output and those before it are inputs, so "- - got.png" loads standard
    // input twice, though a pipe gives its bytes only once. In the second case the exit status is
    // that of cat, and it is the comparison of bytes that shows whether the program succeeded.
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
        // Without this a case that wrote nothing would pass on the picture left by the case before
        // it.
        std::filesystem::remove(folder / "got.png");
        EXPECT_EQ(RunShell(c.command), 0) << c.command;
        EXPECT_EQ(ReadAllBytes(folder / "got.png"), ReadAllBytes(folder / "want.png"));
    }
}

TEST(StandardInput, ThatIsNoPsdFileFailsWithItsLoadLine)
{
    ScratchFolder folder;
    // The order of redirections counts: standard output goes to the file first, then 2>&1 sends
    // the errors to the same place.
    const std::string command = "echo nope | " + ShellQuoted(QUARNEL_RENDER_BINARY) + " - " +
                                ShellQuoted(folder / "out.png") + " > " + ShellQuoted(folder / "lines") + " 2>&1";
    EXPECT_EQ(RunShell(command), 1);
    const Bytes lines = ReadAllBytes(folder / "lines");
    // The load line names the input as it was given, "-".
    EXPECT_NE(std::string(lines.begin(), lines.end()).find("-: load result -2"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
}

// On Linux, /dev/full fails writes as a full disk does. The load succeeds, so the exit status of 1
// comes from the output alone, and the message has to appear despite -q.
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

TEST(StandardInput, ThatIsATerminalIsRefusedRatherThanWaitedOn)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const platform::UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    // The other end can be opened only after grantpt and unlockpt, in that order.
    if (!master.IsOpen() || ::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    const platform::UniqueFd terminal(::open(::ptsname(master.Get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_TRUE(terminal.IsOpen());
    StandardInputCopy copy;
    std::string error;
    // Nothing is ever typed at the master end, so a copy that tried to read first would hang here
    // instead of returning false.
    EXPECT_FALSE(copy.Make(terminal.Get(), error));
    EXPECT_EQ(error, "standard input is a terminal: give a PSD file there, or a pipe");
}

// A pipe that does not block, written to slowly: the copy waits for the
// end rather than stopping at the first empty read.
TEST(StandardInput, ThatDoesNotBlockIsReadToTheEnd)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    // Each end gets an owner at once, so that an early return closes both. The writing end is not
    // const because the thread closes it.
    const platform::UniqueFd reading(ends[0]);
    platform::UniqueFd writing(ends[1]);
    const Bytes psd = SmallRgbPsd();
    // The thread uses locals by reference and has to be joined before they go; destroying a
    // std::thread that is still joinable ends the program.
    std::thread writer([&] {
        for (const std::uint8_t byte : psd) {
            // A full pipe makes a write that does not block fail instead of wait, so the same byte
            // is tried again.
            while (::write(writing.Get(), &byte, 1) != 1)
                std::this_thread::yield();
            // The loop variable is a reference into psd, so its address tells the position. The
            // pause halfway leaves the pipe empty but still open, which a read reports as an error
            // and not as the end.
            if (&byte == &psd[psd.size() / 2])
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Closing the last writing end is what gives the reader its end of file; until then the
        // copy goes on waiting.
        writing.Reset();
    });
    StandardInputCopy copy;
    std::string error;
    // Kept in a variable and checked after the join: an ASSERT that failed before it would return
    // with the thread still running.
    const bool made = copy.Make(reading.Get(), error);
    writer.join();
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(ReadAllBytes(copy.Path()), psd);
}

} // namespace
