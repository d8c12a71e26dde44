// The regression table of inputs that are not plain files with plain names:
// what the shell or a file manager can hand the loader. Folders, FIFOs,
// sockets and devices are refused at the open (-1, with the reason in errno)
// and never wait; names that are not UTF-8 load like any other.
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tests/support/SampleFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Returns the path even when the file could not be opened; the test's own check that the path
// exists catches that.
std::string WritePicture(const std::string& path)
{
    const Bytes bytes = SamplePicture(3, 4, 3, 8, 3, true).Build();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// Each case makes its input inside the test's folder and returns its path,
// or an empty one when it cannot; a socket stays bound while its descriptor
// is open.
struct SpecialInput {
    const char* name;
    std::string (*make)(const std::string& folder, int& socketFd);
    int nExpected;
    int nErrno;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would print the
// struct as raw bytes.
void PrintTo(const SpecialInput& input, std::ostream* out)
{
    *out << input.name;
}

std::string MakeFolder(const std::string& folder, int&)
{
    const std::string path = folder + "/pictures.psd";
    ::mkdir(path.c_str(), 0700);
    return path;
}

// Nothing opens the other end, so a plain blocking open for reading would wait here forever.
std::string MakeFifo(const std::string& folder, int&)
{
    const std::string path = folder + "/pipe.psd";
    ::mkfifo(path.c_str(), 0600);
    return path;
}

std::string MakeSocket(const std::string& folder, int& socketFd)
{
    const std::string path = folder + "/socket.psd";
    // Stored before bind, so TearDown closes the descriptor even when a later call fails.
    socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed struct and the limit of one byte less keep the path terminated. A longer path is
    // cut, and the socket then appears under another name than the one returned.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socketFd, 1) != 0)
        return "";
    return path;
}

std::string DeviceNull(const std::string&, int&)
{
    return "/dev/null";
}

std::string NamedInLatin1(const std::string& folder, int&)
{
    // The literal is split because a hex escape takes every hex digit after it: the "e" would
    // otherwise join \xDF.
    return WritePicture(folder + "/Gr\xF6\xDF"
                                 "e.psd");
}

std::string NamedByteFF(const std::string& folder, int&)
{
    return WritePicture(folder + "/\xFF.psd");
}

std::string NamedWithAnEncodedSurrogate(const std::string& folder, int&)
{
    // The three bytes decode to U+DC80, a lone low surrogate, which valid UTF-8 may not contain.
    return WritePicture(folder + "/\xED\xB2\x80.psd");
}

std::string InAFolderNamedInLatin1(const std::string& folder, int&)
{
    const std::string inner = folder + "/Bilder-\xE4";
    ::mkdir(inner.c_str(), 0700);
    return WritePicture(inner + "/picture.psd");
}

// The last column is compared only in the kCannotOpen rows; the 0 of the others is a filler.
const SpecialInput kSpecialInputs[] = {
    {"Folder", MakeFolder, LoadResult::kCannotOpen, EISDIR},
    {"Fifo", MakeFifo, LoadResult::kCannotOpen, ENXIO},
    {"Socket", MakeSocket, LoadResult::kCannotOpen, ENXIO},
    {"CharacterDevice", DeviceNull, LoadResult::kCannotOpen, ENXIO},
    {"NameInLatin1", NamedInLatin1, LoadResult::kOk, 0},
    {"NameOfByteFF", NamedByteFF, LoadResult::kOk, 0},
    {"NameWithAnEncodedSurrogate", NamedWithAnEncodedSurrogate, LoadResult::kOk, 0},
    {"FolderNameInLatin1", InAFolderNamedInLatin1, LoadResult::kOk, 0},
};

class SpecialInputs : public testing::TestWithParam<SpecialInput> {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards
        // holds the real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-inputs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Reached only on success: after a failure m_folder stays empty and TearDown removes
        // nothing.
        m_folder = pattern;
    }
    void TearDown() override
    {
        if (m_socketFd >= 0)
            ::close(m_socketFd);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string m_folder;
    int m_socketFd = -1;
};

TEST_P(SpecialInputs, LoadWithTheirResult)
{
    const SpecialInput& input = GetParam();
    const std::string path = input.make(m_folder, m_socketFd);
    ASSERT_FALSE(path.empty()) << std::strerror(errno);
    ASSERT_TRUE(std::filesystem::exists(path));
    CPsdDocument document;
    // Cleared so that a value left by making the input cannot pass for the loader's, and copied
    // straight after the load, before the checks can change it.
    errno = 0;
    const int result = document.Load(CString::FromUtf8(path));
    const int error = errno;
    EXPECT_EQ(result, input.nExpected) << LoadResult::Meaning(result);
    if (input.nExpected == LoadResult::kCannotOpen)
        EXPECT_EQ(error, input.nErrno) << std::strerror(error);
    else
        EXPECT_EQ(document.m_header.nWidth, 4);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(RegressionTable, SpecialInputs, testing::ValuesIn(kSpecialInputs),
                         [](const testing::TestParamInfo<SpecialInput>& info) { return std::string(info.param.name); });

} // namespace
