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
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

int RunBinary(const std::string& arguments)
{
    const std::string command = std::string("'") + QUARNEL_RENDER_BINARY + "' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a program found on PATH, output thrown away; -1 when it cannot.
pid_t Spawn(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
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
    const std::string rgb = "'" + folder.Write("rgb.psd", SmallRgbPsd()).string() + "'";
    const std::string missing = "'" + (folder / "missing.psd").string() + "'";
    const std::string output = "'" + (folder / "out.bmp").string() + "'";
    EXPECT_EQ(RunBinary(""), 2);
    EXPECT_EQ(RunBinary("--frobnicate " + rgb + " " + output), 2);
    EXPECT_EQ(RunBinary("--help"), 0);
    EXPECT_EQ(RunBinary("--version"), 0);
    EXPECT_EQ(RunBinary(missing + " " + output), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bmp"));
    EXPECT_EQ(RunBinary(rgb + " " + output), 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "out.bmp"));
    EXPECT_EQ(RunBinary("-o '" + folder.Path().string() + "' " + rgb + " " + missing), 1);
    EXPECT_EQ(RunBinary("-o '" + folder.Path().string() + "' " + rgb), 0);
}

struct InterruptCase {
    const char* szName;
    int nSignal;
    bool bBatch;
    bool bReplacing;
};

// The listing names the case, not its bytes.
void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.szName;
}

class InterruptedRun : public testing::TestWithParam<InterruptCase> {};

// The signal comes while a large PNG is being made: the temporary file is
// gone, an old output is untouched and the process ends by the signal.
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
    const pid_t pid = Spawn(arguments);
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
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal came";
    EXPECT_EQ(WTERMSIG(status), c.nSignal);
    EXPECT_FALSE(HasTemporaryFile());
    if (c.bReplacing)
        EXPECT_EQ(ReadAllBytes(output), (Bytes{'o', 'l', 'd'}));
    else
        EXPECT_FALSE(std::filesystem::exists(output));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         testing::Values(InterruptCase{"CtrlC", SIGINT, false, false},
                                         InterruptCase{"CtrlCWhileReplacing", SIGINT, false, true},
                                         InterruptCase{"Terminate", SIGTERM, false, false},
                                         InterruptCase{"CtrlCInABatch", SIGINT, true, false}),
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
    std::istringstream exec(ThumbnailerEntry().at("Exec"));
    const std::vector<std::string> words{std::istream_iterator<std::string>(exec), {}};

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
            std::vector<std::string> arguments;
            for (std::string word : words) {
                if (word == "%s")
                    word = std::to_string(size);
                else if (word == "%i")
                    word = (corpus / file).string();
                else if (word == "%o")
                    word = output.string();
                arguments.push_back(word);
            }
            ASSERT_EQ(ExitStatusOf(Spawn(arguments)), 0);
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

} // namespace
