/*
 * Copies a descriptor to its end into a nameless file and offers that file under a path. Make does
 * the work in 256 KiB chunks and stores the copy and its path only after every step has succeeded,
 * so a failed call leaves the object empty.
 */
#include "tools/output/StandardInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// An unnamed file in the temporary folder: no other user can reach it
// there, and it goes when it is closed. Where the file system cannot make
// one, the copy is kept in memory.
int MakeUnnamedFile()
{
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
    // The folder is empty when the lookup failed, since the error_code overload does not throw;
    // /tmp then takes its place.
    const int fd = ::open(folder.empty() ? "/tmp" : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    return fd >= 0 ? fd : ::memfd_create("quarnel-standard-input", MFD_CLOEXEC);
}

// Reads what is there, waiting for more when the descriptor does not block.
ssize_t ReadSome(int fd, char* bytes, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n >= 0)
            return n;
        // A hangup wakes poll too, and the next read then returns 0, which ends the copy.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, -1);
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take only part of the bytes, so the loop goes on with the rest.
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool StandardInputCopy::Make(int fd, std::string& error)
{
    if (m_copy.IsOpen())
        return true;
    if (::isatty(fd) == 1) {
        error = "standard input is a terminal: give a PSD file there, or a pipe";
        return false;
    }
    platform::UniqueFd copy(MakeUnnamedFile());
    if (!copy.IsOpen()) {
        error = std::string("cannot make a file for standard input: ") + std::strerror(errno);
        return false;
    }
    std::vector<char> chunk(kChunk);
    for (;;) {
        const ssize_t n = ReadSome(fd, chunk.data(), chunk.size());
        if (n < 0) {
            error = std::string("cannot read standard input: ") + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        if (!WriteAll(copy.Get(), chunk.data(), static_cast<std::size_t>(n))) {
            error = std::string("cannot keep standard input: ") + std::strerror(errno);
            return false;
        }
    }
    // Opening this path gives a new file position at the start, while the copy's own stands at the
    // end after the writes.
    const std::string path = "/proc/self/fd/" + std::to_string(copy.Get());
    if (::access(path.c_str(), R_OK) != 0) {
        error = "cannot open the copy of standard input again (" + path + ": " + std::strerror(errno) + ")";
        return false;
    }
    // The path holds the descriptor's number, so it is good only while m_copy stays open.
    m_copy = std::move(copy);
    m_strPath = path;
    return true;
}
