#include "platform/core/waitingread.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBufferBytes = 256 * 1024;

struct WaitingFile {
    int fd;
    std::chrono::milliseconds stallLimit;
    bool stalled = false;
    FILE* stream = nullptr;
};

// The stall of each open stream, for StreamStalled: the C library hands the
// stream's own state to the stream's functions only.
std::mutex g_filesLock;
std::unordered_map<FILE*, WaitingFile*> g_files;

// Rounded up: no time is left only once the deadline has passed.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// One read, handed to a thread of its own with a descriptor of its own:
// some file systems (a user-space one whose server hangs) keep a read in the
// kernel whatever the descriptor's flags, and then only that thread waits.
struct HelperRead {
    std::mutex lock;
    std::condition_variable done;
    bool bFinished = false;
    ssize_t nResult = -1;
    int nError = 0;
    int fd = -1;
    std::vector<char> bytes;
};

// The read's result, or -1 with timedOut set when it did not end by the
// deadline; the thread then finishes on its own whenever the read returns.
ssize_t ReadBefore(int fd, char* buffer, std::size_t size, Clock::time_point deadline, bool& timedOut)
{
    std::shared_ptr<HelperRead> read;
    try {
        read = std::make_shared<HelperRead>();
        read->bytes.resize(size);
        read->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (read->fd < 0)
            return -1;
        std::thread([read] {
            ssize_t n = 0;
            do
                n = ::read(read->fd, read->bytes.data(), read->bytes.size());
            while (n < 0 && errno == EINTR);
            const int error = errno;
            ::close(read->fd);
            std::lock_guard<std::mutex> lock(read->lock);
            read->nResult = n;
            read->nError = error;
            read->bFinished = true;
            read->done.notify_one();
        }).detach();
    } catch (...) {
        if (read != nullptr && read->fd >= 0)
            ::close(read->fd);
        errno = ENOMEM;
        return -1;
    }
    std::unique_lock<std::mutex> lock(read->lock);
    if (!read->done.wait_until(lock, deadline, [&read] { return read->bFinished; })) {
        timedOut = true;
        return -1;
    }
    if (read->nResult > 0)
        std::memcpy(buffer, read->bytes.data(), static_cast<std::size_t>(read->nResult));
    errno = read->nError;
    return read->nResult;
}

ssize_t Read(void* cookie, char* buffer, std::size_t size)
{
    auto* file = static_cast<WaitingFile*>(cookie);
    if (file->stalled) {
        errno = ETIMEDOUT;
        return -1;
    }
    const Clock::time_point deadline = Clock::now() + file->stallLimit;
    bool saidReady = false;
    for (;;) {
        bool timedOut = false;
        const ssize_t n = ReadBefore(file->fd, buffer, size, deadline, timedOut);
        if (n >= 0)
            return n;
        if (!timedOut && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        const int left = timedOut ? 0 : MillisecondsLeft(deadline);
        if (left == 0) {
            std::lock_guard<std::mutex> lock(g_filesLock);
            file->stalled = true;
            errno = ETIMEDOUT;
            return -1;
        }
        // A file that says it is ready and still has nothing is asked
        // again after a pause, not in a busy loop.
        if (saidReady)
            ::poll(nullptr, 0, left < 10 ? left : 10);
        pollfd entry{file->fd, POLLIN, 0};
        saidReady = ::poll(&entry, 1, left) > 0;
    }
}

int Seek(void* cookie, off64_t* offset, int whence)
{
    const off64_t at = ::lseek64(static_cast<WaitingFile*>(cookie)->fd, *offset, whence);
    if (at < 0)
        return -1;
    *offset = at;
    return 0;
}

int Close(void* cookie)
{
    auto* file = static_cast<WaitingFile*>(cookie);
    {
        std::lock_guard<std::mutex> lock(g_filesLock);
        g_files.erase(file->stream);
    }
    const int result = ::close(file->fd);
    delete file;
    return result;
}

// File systems of disks, memory and network shares, whose regular files
// always give their data: a read of one waits only for the device.
constexpr unsigned long kPlainFileSystems[] = {
    EXT4_SUPER_MAGIC,  XFS_SUPER_MAGIC,       BTRFS_SUPER_MAGIC,    TMPFS_MAGIC,
    RAMFS_MAGIC,       OVERLAYFS_SUPER_MAGIC, F2FS_SUPER_MAGIC,     REISERFS_SUPER_MAGIC,
    MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC,     ISOFS_SUPER_MAGIC,    UDF_SUPER_MAGIC,
    SQUASHFS_MAGIC,    EROFS_SUPER_MAGIC_V1,  ECRYPTFS_SUPER_MAGIC, NFS_SUPER_MAGIC,
    CIFS_SUPER_MAGIC,  SMB2_SUPER_MAGIC,      V9FS_MAGIC,
    0x2fc12fc1, // ZFS
    0x5346544e, // NTFS
};

} // namespace

namespace platform {

bool ReadsNeverWait(int fd)
{
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    return std::find(std::begin(kPlainFileSystems), std::end(kPlainFileSystems), type) != std::end(kPlainFileSystems);
}

FILE* OpenWaitingReadStream(int fd, std::chrono::milliseconds stallLimit)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ((flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    auto* file = new WaitingFile{fd, stallLimit};
    std::lock_guard<std::mutex> lock(g_filesLock);
    FILE* stream = ::fopencookie(file, "r", cookie_io_functions_t{Read, nullptr, Seek, Close});
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        delete file;
        errno = error;
        return nullptr;
    }
    // The C library reads a stream of this kind a buffer at a time even for
    // large reads: a large buffer keeps the calls few.
    std::setvbuf(stream, nullptr, _IOFBF, kBufferBytes);
    file->stream = stream;
    g_files[stream] = file;
    return stream;
}

bool StreamStalled(FILE* stream)
{
    std::lock_guard<std::mutex> lock(g_filesLock);
    const auto found = g_files.find(stream);
    return found != g_files.end() && found->second->stalled;
}

} // namespace platform
