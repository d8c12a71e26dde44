// The installed form of the converter: exit statuses of the real program,
// what an interrupted run leaves behind, and the thumbnailer entry run as a
// file manager runs it.
#include "platform/core/cstring.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/tools/ToolTestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

namespace {

int RunBinary(const std::string& arguments)
{
    const std::string command = std::string("'") + QUARNEL_RENDER_BINARY + "' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a program found on PATH, output thrown away and no core dumped;
// ignored: a signal it starts with ignored (0 for none), as under nohup.
// -1 when it cannot.
pid_t Spawn(const std::vector<std::string>& arguments, int ignored = 0)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Only system calls from here on: the test process has threads.
    const struct rlimit noCore {
    };
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (ignored != 0)
        ::signal(ignored, SIG_IGN);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

int ExitStatusOf(pid_t pid)
{
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RenderBinary, ExitStatusTellsWhatHappened)
{
    ScratchFolder folder;
    const std::string rgb = ShellQuoted(folder.Write("rgb.psd", SmallRgbPsd()));
    const std::string missing = ShellQuoted(folder / "missing.psd");
    const std::string output = ShellQuoted(folder / "out.bmp");
    EXPECT_EQ(RunBinary(""), 2);
    EXPECT_EQ(RunBinary("--frobnicate " + rgb + " " + output), 2);
    EXPECT_EQ(RunBinary("--help"), 0);
    EXPECT_EQ(RunBinary("--version"), 0);
    EXPECT_EQ(RunBinary(missing + " " + output), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bmp"));
    EXPECT_EQ(RunBinary(rgb + " " + output), 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "out.bmp"));
    EXPECT_EQ(RunBinary("-o " + ShellQuoted(folder.Path()) + " " + rgb + " " + missing), 1);
    EXPECT_EQ(RunBinary("-o " + ShellQuoted(folder.Path()) + " " + rgb), 0);
}

struct InterruptCase {
    const char* szName;
    int nSignal;
    bool bBatch;
    bool bReplacing;
    bool bIgnored; // the run starts with the signal ignored
};

// The listing names the case, not its bytes.
void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.szName;
}

class InterruptedRun : public testing::TestWithParam<InterruptCase> {};

// The signal comes while a large PNG is being made: the temporary file is
// gone, an old output is untouched and the process ends by the signal. A
// signal the run was started with ignored changes nothing.
TEST_P(InterruptedRun, LeavesNoTemporaryFile)
{
    const InterruptCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path input = folder.Write("large.psd", RgbPsdOfSize(1500, 1500, 3));
    std::filesystem::create_directory(folder / "out");
    const std::filesystem::path output = folder / "out" / "large.png";
    if (c.bReplacing)
        folder.Write("out/large.png", {'o', 'l', 'd'});
    std::vector<std::string> arguments{QUARNEL_RENDER_BINARY, "--png-level", "12"};
    if (c.bBatch)
        arguments.insert(arguments.end(), {"-o", (folder / "out").string(), input.string(), input.string()});
    else
        arguments.insert(arguments.end(), {input.string(), output.string()});
    const pid_t pid = Spawn(arguments, c.bIgnored ? c.nSignal : 0);
    ASSERT_GT(pid, 0);

    const auto HasTemporaryFile = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
            if (entry.path().filename().string().front() == '.')
                return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!HasTemporaryFile() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(HasTemporaryFile()) << "no temporary file appeared";
    ::kill(pid, c.nSignal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(HasTemporaryFile());
    if (c.bIgnored) {
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        PngPicture picture;
        std::string error;
        EXPECT_TRUE(ReadPng(output, picture, error)) << error;
        return;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal came";
    EXPECT_EQ(WTERMSIG(status), c.nSignal);
    if (c.bReplacing)
        EXPECT_EQ(ReadAllBytes(output), (Bytes{'o', 'l', 'd'}));
    else
        EXPECT_FALSE(std::filesystem::exists(output));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         testing::Values(InterruptCase{"CtrlC", SIGINT, false, false, false},
                                         InterruptCase{"CtrlCWhileReplacing", SIGINT, false, true, false},
                                         InterruptCase{"Terminate", SIGTERM, false, false, false},
                                         InterruptCase{"CtrlCInABatch", SIGINT, true, false, false},
                                         InterruptCase{"TerminalClosed", SIGHUP, false, false, false},
                                         InterruptCase{"PipeClosed", SIGPIPE, false, false, false},
                                         InterruptCase{"Quit", SIGQUIT, false, true, false},
                                         InterruptCase{"Alarm", SIGALRM, false, false, false},
                                         InterruptCase{"User1", SIGUSR1, false, false, false},
                                         InterruptCase{"User2InABatch", SIGUSR2, true, false, false},
                                         InterruptCase{"CpuLimit", SIGXCPU, false, false, false},
                                         InterruptCase{"FileSizeLimit", SIGXFSZ, false, false, false},
                                         InterruptCase{"Profiling", SIGPROF, false, false, false},
                                         InterruptCase{"RealTime", SIGRTMIN + 1, false, false, false},
                                         InterruptCase{"Abort", SIGABRT, false, false, false},
                                         InterruptCase{"HangUpIgnored", SIGHUP, false, false, true},
                                         InterruptCase{"CtrlCIgnored", SIGINT, false, true, true}),
                         [](const testing::TestParamInfo<InterruptCase>& info) {
                             return std::string(info.param.szName);
                         });

// The keys of the thumbnailer entry's one group.
std::map<std::string, std::string> ThumbnailerEntry()
{
    std::map<std::string, std::string> keys;
    std::ifstream in(QUARNEL_THUMBNAILER_ENTRY);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[Thumbnailer Entry]");
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

std::vector<double> MeanColour(const PngPicture& picture)
{
    std::vector<double> sums(3, 0.0);
    for (std::size_t i = 0; i < picture.rgb.size(); ++i)
        sums[i % 3] += picture.rgb[i];
    for (double& sum : sums)
        sum /= static_cast<double>(picture.nWidth) * picture.nHeight;
    return sums;
}

// The Exec line's words with the size, input and output put in.
std::vector<std::string> ExecLine(long size, const std::string& input, const std::string& output)
{
    std::istringstream exec(ThumbnailerEntry().at("Exec"));
    std::vector<std::string> words{std::istream_iterator<std::string>(exec), {}};
    for (std::string& word : words) {
        if (word == "%s")
            word = std::to_string(size);
        else if (word == "%i")
            word = input;
        else if (word == "%o")
            word = output;
    }
    return words;
}

TEST(Thumbnailer, EntryNamesTheConverterAndThePsdTypes)
{
    const std::map<std::string, std::string> keys = ThumbnailerEntry();
    EXPECT_EQ(keys.at("TryExec"), "quarnel-render");
    EXPECT_EQ(keys.at("Exec"), "quarnel-render -q -s %s %i %o");
    EXPECT_EQ(keys.at("MimeType"), "image/vnd.adobe.photoshop;image/x-photoshop;application/x-photoshop;");
}

// Every picture of the corpus through the Exec line, as a file manager runs
// it: the longer side is min(SIZE, the picture's), the mean colour that of
// the whole picture within 2 levels.
TEST(Thumbnailer, ExecLineMakesThumbnailsOfTheCorpus)
{
    const std::filesystem::path corpus(QUARNEL_CORPUS_DIR);
    std::ifstream table(corpus / "expected.tsv");
    if (!table)
        GTEST_SKIP() << "the PSD corpus is not at " << corpus.string();
    const std::string binaryFolder = std::filesystem::path(QUARNEL_RENDER_BINARY).parent_path().string();
    const std::string path = binaryFolder + ":" + (std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    ASSERT_EQ(::setenv("PATH", path.c_str(), 1), 0);

    ScratchFolder folder;
    int checked = 0;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string file;
        int code = 0;
        long width = 0;
        long height = 0;
        if (line.empty() || line[0] == '#' || !(fields >> file >> code) || code != 0 || !(fields >> width >> height))
            continue;
        // The references keep each file's own composite; a file drawn from
        // its layers instead is compared in the layer road's conformance test.
        CPsdDocument probe;
        if (probe.Load(CString::FromUtf8((corpus / file).string())) == LoadResult::kOk && probe.m_bBuiltFromLayers)
            continue;
        PngPicture full;
        std::string error;
        ASSERT_TRUE(ReadPng(corpus / "expected" / (file + ".png"), full, error)) << error;
        for (const long size : {64L, 128L, 1024L}) {
            SCOPED_TRACE(file + " at " + std::to_string(size));
            const std::filesystem::path output = folder / "thumbnail.png";
            ASSERT_EQ(ExitStatusOf(Spawn(ExecLine(size, (corpus / file).string(), output.string()))), 0);
            PngPicture thumbnail;
            ASSERT_TRUE(ReadPng(output, thumbnail, error)) << error;
            EXPECT_EQ(std::max(thumbnail.nWidth, thumbnail.nHeight), std::min(size, std::max(width, height)));
            const std::vector<double> want = MeanColour(full);
            const std::vector<double> got = MeanColour(thumbnail);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], want[c], 2.0) << "channel " << c;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// The sandbox a GNOME desktop runs thumbnailers in: /usr and the system
// folders that lead into it, read-only, and nothing else of the machine;
// the input alone bound in read-only, a fresh folder for the output as
// /tmp; no network and no other processes. The converter is put where it
// was installed (installedIn), when that is a place the sandbox sees.
std::vector<std::string> SandboxedExecLine(const std::string& installedIn, const std::filesystem::path& input,
                                           const std::filesystem::path& outputFolder)
{
    std::vector<std::string> arguments{"bwrap", "--ro-bind", "/usr", "/usr"};
    if (std::filesystem::exists("/etc/ld.so.cache"))
        arguments.insert(arguments.end(), {"--ro-bind", "/etc/ld.so.cache", "/etc/ld.so.cache"});
    for (const std::string folder : {"/bin", "/lib64", "/lib", "/sbin"}) {
        std::error_code error;
        if (!std::filesystem::exists(folder, error))
            continue;
        const std::string target = std::filesystem::is_symlink(folder, error)
                                       ? std::filesystem::read_symlink(folder, error).string()
                                       : std::string();
        if (target.rfind("usr/", 0) == 0 || target.rfind("/usr/", 0) == 0)
            arguments.insert(arguments.end(), {"--symlink", target, folder});
        else
            arguments.insert(arguments.end(), {"--ro-bind", folder, folder});
    }
    arguments.insert(arguments.end(), {"--proc", "/proc", "--dev", "/dev", "--chdir", "/", "--setenv", "GIO_USE_VFS",
                                       "local", "--unshare-all", "--die-with-parent"});
    // /usr/local stands for an install there; the rest of the machine's
    // /usr/local is not needed.
    if (installedIn.rfind("/usr/", 0) == 0)
        arguments.insert(arguments.end(), {"--tmpfs", "/usr/local", "--ro-bind", QUARNEL_RENDER_BINARY,
                                           installedIn + "/quarnel-render"});
    // A sanitized build's leak report options may name files outside.
    arguments.insert(arguments.end(),
                     {"--unsetenv", "LSAN_OPTIONS", "--setenv", "PATH", installedIn + ":/usr/local/bin:/usr/bin:/bin"});
    const std::string sandboxInput = "/tmp/gnome-desktop-file-to-thumbnail.psd";
    arguments.insert(arguments.end(),
                     {"--bind", outputFolder.string(), "/tmp", "--ro-bind", input.string(), sandboxInput});
    const std::vector<std::string> exec = ExecLine(128, sandboxInput, "/tmp/gnome-desktop-thumbnailer.png");
    arguments.insert(arguments.end(), exec.begin(), exec.end());
    return arguments;
}

// Installed under /usr (as /usr/local is), the converter makes thumbnails
// in the sandbox; under the home folder (~/.local) the sandbox cannot even
// find it.
TEST(Thumbnailer, WorksInTheDesktopsSandboxWhenInstalledUnderUsr)
{
    if (ExitStatusOf(Spawn({"bwrap", "--ro-bind", "/", "/", "--unshare-all", "true"})) != 0)
        GTEST_SKIP() << "bwrap cannot run here (not installed, or no user namespaces)";
    ScratchFolder folder;
    const std::filesystem::path input = folder.Write("picture.psd", RgbPsdOfSize(300, 200, 4));
    const char* home = std::getenv("HOME");
    const struct {
        const char* what; // also the name of the output folder
        std::string strInstalledIn;
        bool bWorks;
    } cases[] = {
        {"usr-local", "/usr/local/bin", true},
        {"home-local", std::string(home != nullptr ? home : "/home/user") + "/.local/bin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path output = folder / c.what;
        std::filesystem::create_directory(output);
        const int status = ExitStatusOf(Spawn(SandboxedExecLine(c.strInstalledIn, input, output)));
        const std::filesystem::path thumbnail = output / "gnome-desktop-thumbnailer.png";
        if (!c.bWorks) {
            EXPECT_NE(status, 0);
            EXPECT_FALSE(std::filesystem::exists(thumbnail));
            continue;
        }
        EXPECT_EQ(status, 0);
        PngPicture picture;
        std::string error;
        ASSERT_TRUE(ReadPng(thumbnail, picture, error)) << error;
        EXPECT_EQ(picture.nWidth, 128u);
        EXPECT_EQ(picture.nHeight, 85u);
        for (const auto& entry : std::filesystem::directory_iterator(output))
            EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file is left";
    }
}

} // namespace
