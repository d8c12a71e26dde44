// The memory limit is a budget for the converter's whole run: crafted files
// whose load is small but whose scaling, writing or batch would not be are
// either converted within the limit (give or take 64 MiB of the process's
// own) or refused with the limit's message, and a run out of address space
// ends with a message, never an abort.
#include "tests/tools/ToolTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARNEL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUARNEL_ASAN 1
#endif

namespace {

constexpr std::uint64_t kMiB = 1u << 20;
constexpr std::uint64_t kSlack = 64 * kMiB;

// A gray picture of one value, run-length coded in runs of 128, written
// straight to the file: a few bytes on disk for a large picture.
void WriteGrayRunLength(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    ByteWriter head;
    head.Text("8BPS").U16(1).Repeat(0, 6).U16(1).U32(height).U32(width).U16(8).U16(1);
    head.U32(0).U32(0).U32(0).U16(1);
    const std::uint64_t runs = (width + 127) / 128;
    const std::uint64_t rowBytes = runs * 2;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.Get().data()), static_cast<std::streamsize>(head.Get().size()));
    // A row's count is 16 bits wide; a longer row's is what it holds less
    // whole multiples of 65536, which the decode does not rely on.
    Bytes counts;
    for (std::uint32_t y = 0; y < height; ++y) {
        counts.push_back(static_cast<BYTE>(rowBytes >> 8));
        counts.push_back(static_cast<BYTE>(rowBytes));
    }
    out.write(reinterpret_cast<const char*>(counts.data()), static_cast<std::streamsize>(counts.size()));
    Bytes row;
    for (std::uint64_t r = 0; r < runs; ++r) {
        const std::uint64_t length = r + 1 < runs ? 128 : width - r * 128;
        row.push_back(static_cast<BYTE>(1 - static_cast<int>(length)));
        row.push_back(0x5A);
    }
    for (std::uint32_t y = 0; y < height; ++y)
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
}

struct BinaryRun {
    int nExit = -1;               // -1: ended by a signal
    std::uint64_t nPeakBytes = 0; // the largest resident set
    std::string strErr;
};

// Runs the converter with extra environment and, when asBytes is not 0, an
// address space limit (as prlimit --as sets it).
BinaryRun RunConverter(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       rlim_t asBytes, const std::filesystem::path& errFile)
{
    std::vector<std::string> all{QUARNEL_RENDER_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env(environment);
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string errPath = errFile.string();

    BinaryRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        if (err < 0 || null < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        if (asBytes != 0) {
            const rlimit limit{asBytes, asBytes};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.nPeakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    std::ifstream in(errFile);
    run.strErr.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

struct BudgetCase {
    const char* name;
    std::uint32_t nWidth, nHeight;
    int nFiles;
    std::vector<std::string> options;     // before the inputs; FOLDER: the scratch folder
    std::vector<std::string> environment; // added to the converter's
    std::uint64_t nLimit;                 // the run's budget
    bool bMustWrite = false;              // the run fits the budget when its jobs take turns
};

void PrintTo(const BudgetCase& c, std::ostream* os)
{
    *os << c.name;
}

class RunBudget : public testing::TestWithParam<BudgetCase> {};

TEST_P(RunBudget, StaysWithinTheLimitOrRefusesWithItsMessage)
{
    const BudgetCase& c = GetParam();
    ScratchFolder folder;
    std::vector<std::string> arguments = c.options;
    std::replace(arguments.begin(), arguments.end(), std::string("FOLDER"), folder.Path().string());
    for (int i = 0; i < c.nFiles; ++i) {
        const std::filesystem::path input = folder / ("gray" + std::to_string(i) + ".psd");
        WriteGrayRunLength(input, c.nWidth, c.nHeight);
        arguments.push_back(input.string());
    }
    if (c.nFiles == 1)
        arguments.push_back((folder / "out.png").string());
    const BinaryRun run = RunConverter(arguments, c.environment, 0, folder / "err.txt");
    ASSERT_TRUE(run.nExit == RenderExit::kWritten || run.nExit == RenderExit::kFailed) << run.strErr;
    if (c.bMustWrite) {
        EXPECT_EQ(run.nExit, RenderExit::kWritten) << run.strErr;
    }
    if (run.nExit == RenderExit::kFailed) {
        const std::string limitText = "memory limit of " + std::to_string(c.nLimit / kMiB) + " MiB";
        EXPECT_NE(run.strErr.find(limitText), std::string::npos) << run.strErr;
    }
#ifndef QUARNEL_ASAN
    EXPECT_LE(run.nPeakBytes, c.nLimit + kSlack) << run.strErr;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    CraftedFiles, RunBudget,
    testing::Values(BudgetCase{"ThumbnailOfALongStrip", 107000000, 1, 1, {"-s", "256"}, {}, 512 * kMiB},
                    BudgetCase{
                        "PngOfALargeGrayPicture", 20000, 20000, 1, {}, {"QUARNEL_MEMORY_LIMIT=1300M"}, 1300 * kMiB},
                    // Each job fits the limit alone, no two at once: they wait
                    // for one another, and every file is written.
                    BudgetCase{"BatchJobsWaitForOneAnother",
                               6000,
                               6000,
                               4,
                               {"--memory-limit", "400M", "-j", "4", "-o", "FOLDER"},
                               {},
                               400 * kMiB,
                               true},
                    BudgetCase{"BatchSharesTheLimit",
                               20000,
                               20000,
                               4,
                               {"--memory-limit", "400M", "-j", "4", "-o", "FOLDER"},
                               {},
                               400 * kMiB}),
    [](const testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

#ifndef QUARNEL_ASAN
// Out of address space, the thumbnail of the long strip either fits or
// ends with a message and exit 1; a third of it cannot hold the bitmap.
TEST(RunBudget, OutOfAddressSpaceIsAMessageNotAnAbort)
{
    ScratchFolder folder;
    const std::filesystem::path input = folder / "strip.psd";
    WriteGrayRunLength(input, 107000000, 1);
    for (const rlim_t as : {rlim_t{1500000000}, rlim_t{500000000}}) {
        SCOPED_TRACE(as);
        const BinaryRun run =
            RunConverter({"-s", "256", input.string(), (folder / "out.png").string()}, {}, as, folder / "err.txt");
        ASSERT_TRUE(run.nExit == RenderExit::kWritten || run.nExit == RenderExit::kFailed) << run.strErr;
        if (run.nExit == RenderExit::kFailed) {
            EXPECT_NE(run.strErr.find("out of memory"), std::string::npos) << run.strErr;
        }
    }
}
#endif

} // namespace
