// Streams whose reads wait a bounded time, on a pipe the test writes into
// (the same waiting a regular file of a virtual file system can give), and
// which files get them.
#include "platform/core/waitingread.h"

#include "platform/core/crt.h"
#include "tests/support/TempFile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLimit{200};

struct StallCase {
    const char* what;
    std::size_t nAtOnce; // bytes there before the read
    std::size_t nLater;  // bytes that come after 50 ms, within the limit
    bool bWriterCloses;  // then the writer ends
    // Reads wait whatever the descriptor's flags, as those of a user-space
    // file system can.
    bool bBlocksInKernel;
    std::size_t nDelivered;
    bool bStalled;
};

TEST(WaitingRead, FailsOnlyWhenNoDataComesWithinTheLimit)
{
    const StallCase cases[] = {
        {"nothing comes", 0, 0, false, false, 0, true},
        {"a part, then nothing", 10, 0, false, false, 10, true},
        {"the rest comes in time", 10, 16, false, false, 26, false},
        {"nothing at first, then all", 0, 26, false, false, 26, false},
        {"the writer ends early", 10, 0, true, false, 10, false},
        {"nothing comes, reads block", 0, 0, false, true, 0, true},
        {"a part, then reads block", 10, 0, false, true, 10, true},
        {"the rest comes in time, reads block", 10, 16, false, true, 26, false},
    };
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        FILE* stream = platform::OpenWaitingReadStream(ends[0], kLimit);
        ASSERT_NE(stream, nullptr);
        if (c.bBlocksInKernel) { // the stream shares the descriptor's flags
            ASSERT_EQ(::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) & ~O_NONBLOCK), 0);
        }
        const std::string bytes(26, 'x');
        ASSERT_EQ(::write(ends[1], bytes.data(), c.nAtOnce), static_cast<ssize_t>(c.nAtOnce));
        if (c.bWriterCloses)
            ::close(ends[1]);
        std::thread later([&] {
            if (c.nLater == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(::write(ends[1], bytes.data(), c.nLater), static_cast<ssize_t>(c.nLater));
        });

        char buffer[26];
        const Clock::time_point start = Clock::now();
        errno = 0;
        EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream), c.nDelivered);
        const int error = errno;
        const auto took = Clock::now() - start;
        later.join();
        EXPECT_EQ(platform::StreamStalled(stream), c.bStalled);
        EXPECT_LT(took, kLimit + std::chrono::seconds(2)) << "a stall is bounded";
        if (c.bStalled) {
            EXPECT_EQ(error, ETIMEDOUT);
            EXPECT_GE(took, kLimit);
            // The stream stays failed: a reader that reads on does not wait
            // once more for every read.
            const Clock::time_point again = Clock::now();
            EXPECT_EQ(std::fread(buffer, 1, 1, stream), 0u);
            EXPECT_LT(Clock::now() - again, kLimit / 2);
        } else if (c.bWriterCloses) {
            EXPECT_NE(std::feof(stream), 0);
        }
        // Ends a read still waiting on a thread of the stream's own.
        if (!c.bWriterCloses)
            ::close(ends[1]);
        std::fclose(stream);
    }
}

TEST(WaitingRead, StreamsKeepTheirCSemantics)
{
    TempFile file({1, 2, 3});
    FILE* stream = platform::OpenWaitingReadStream(::open(file.Path().c_str(), O_RDONLY | O_CLOEXEC), kLimit);
    ASSERT_NE(stream, nullptr);
    unsigned char bytes[4] = {};
    EXPECT_EQ(std::fread(bytes, 4, 1, stream), 0u) << "a short read delivers no whole item";
    EXPECT_NE(std::feof(stream), 0) << "and sets end of file";
    EXPECT_FALSE(platform::StreamStalled(stream)) << "the end is no stall";
    EXPECT_EQ(std::fseek(stream, -1, SEEK_CUR), 0);
    EXPECT_EQ(std::fread(bytes, 1, 1, stream), 1u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(std::fseek(stream, 0, SEEK_SET), 0);
    EXPECT_EQ(std::ftell(stream), 0);
    EXPECT_NE(std::fseek(stream, -10, SEEK_CUR), 0) << "a seek before the start fails";
    std::fclose(stream);
}

// Files of a plain file system read as ever; a virtual file system's
// regular files get the waiting stream, and still read to their end.
TEST(WaitingRead, OnlyFilesOutsidePlainFileSystemsWait)
{
    TempFile file({1});
    const int fd = ::open(file.Path().c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(platform::ReadsNeverWait(fd)) << "the temporary folder's file system";
    ::close(fd);
    const int proc = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (proc < 0)
        GTEST_SKIP() << "no /proc";
    EXPECT_FALSE(platform::ReadsNeverWait(proc));
    ::close(proc);

    FILE* stream = _wfopen(u"/proc/self/status", u"rb");
    ASSERT_NE(stream, nullptr);
    std::string text;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, n);
    EXPECT_NE(std::feof(stream), 0);
    EXPECT_FALSE(platform::StreamStalled(stream));
    EXPECT_NE(text.find("Pid:"), std::string::npos);
    std::fclose(stream);
}

TEST(WaitingRead, AStallIsWordedForPeople)
{
    EXPECT_EQ(platform::OpenFailureReason(ETIMEDOUT), "The file gave no data for 5 seconds");
}

} // namespace
