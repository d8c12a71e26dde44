#include "tools/output/OutputFile.h"

#include "tools/output/OutputFileTarget.h"
#include "tools/output/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kRandomLength = 10;

std::string ErrnoText(int number)
{
    return std::strerror(number);
}

std::string RandomPart()
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomLength] = {};
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n > 0)
            filled += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            break; // the O_EXCL creation still refuses a name that is taken
    }
    std::string part;
    for (const unsigned char byte : bytes)
        part += kAlphabet[byte % (sizeof kAlphabet - 1)];
    return part;
}

// A file of our own lends the new one its group where we may set it, then
// its permission bits; the set-group bit only with the group. Another
// user's file lends nothing: its bits were chosen for that user's file.
void TakeOverPermissions(int fd, const OutputTarget& target)
{
    const struct stat& old = target.status;
    const bool groupKept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    ::fchmod(fd, old.st_mode & (groupKept ? 07777 : 07777 & ~S_ISGID));
}

bool IsOurs(const OutputTarget& target)
{
    return target.bExists && target.status.st_uid == ::geteuid();
}

// Opens a new file beside the target under a random name no other writer
// uses. A new target, or one of another user, gets the mode 0666 that the
// umask cuts down, as any new file; a file of our own that is replaced
// starts private and takes over the old file's bits before any byte is
// written.
FILE* CreateTemporaryBeside(const OutputTarget& target, std::string& temporary, int& slot, std::string& error)
{
    const int folder = target.folder.Get();
    const bool ours = IsOurs(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryNameFor(target.strName, RandomPart());
        // Registered before it exists, so that no signal finds the file made
        // but unknown; a taken random name is all but impossible.
        slot = RegisterTemporaryFile(folder, temporary.c_str());
        const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                ours ? 0600 : 0666);
        if (fd < 0) {
            const int openError = errno;
            UnregisterTemporaryFile(slot);
            if (openError == EEXIST)
                continue;
            error = "cannot create a temporary file beside " + target.strShown + ": " + ErrnoText(openError);
            return nullptr;
        }
        if (ours)
            TakeOverPermissions(fd, target);
        FILE* file = ::fdopen(fd, "wb");
        if (file == nullptr) {
            error = "cannot open a temporary file beside " + target.strShown + ": " + ErrnoText(errno);
            ::close(fd);
            ::unlinkat(folder, temporary.c_str(), 0);
            UnregisterTemporaryFile(slot);
        }
        return file;
    }
    error = "cannot find a free temporary name beside " + target.strShown;
    return nullptr;
}

// Makes the rename durable. A folder we may not read cannot be synced, and
// a file system that cannot sync folders says so with EINVAL; neither is a
// failure of the write.
bool SyncFolder(const OutputTarget& target, std::string& error)
{
    const int fd = ::openat(target.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced)
        error = "cannot sync the folder of " + target.strShown + ": " + ErrnoText(errno);
    ::close(fd);
    return synced;
}

bool WriteAndCommit(FILE* file, const OutputTarget& target, const std::string& temporary,
                    const std::function<bool(FILE*, std::string&)>& write, std::string& error)
{
    bool ok = write(file, error);
    if (ok && (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)) {
        error = "cannot write " + target.strShown + ": " + ErrnoText(errno);
        ok = false;
    }
    // A failing close can still mean lost data, so it is checked too.
    if (std::fclose(file) != 0 && ok) {
        error = "cannot write " + target.strShown + ": " + ErrnoText(errno);
        ok = false;
    }
    // Within the folder held open: a rename never follows the last name,
    // so whatever was put there since the check is replaced, not written
    // through.
    const int folder = target.folder.Get();
    if (ok && ::renameat(folder, temporary.c_str(), folder, target.strName.c_str()) != 0) {
        error = "cannot replace " + target.strShown + ": " + ErrnoText(errno);
        ok = false;
    }
    return ok;
}

} // namespace

std::string TemporaryNameFor(const std::string& targetName, const std::string& randomPart)
{
    // "." + name + "." + random part, within NAME_MAX bytes; a cut never
    // splits a UTF-8 character.
    const std::size_t room = NAME_MAX - 2 - randomPart.size();
    std::size_t keep = std::min(targetName.size(), room);
    while (keep > 0 && keep < targetName.size() && (static_cast<unsigned char>(targetName[keep]) & 0xC0) == 0x80)
        --keep;
    std::string name;
    name.reserve(keep + 2 + randomPart.size());
    name += '.';
    name.append(targetName, 0, keep);
    name += '.';
    name += randomPart;
    return name;
}

bool WriteFileAtomically(const std::filesystem::path& target, const std::function<bool(FILE*, std::string&)>& write,
                         std::string& error)
{
    OutputTarget found;
    if (!FindOutputTarget(target, found, error))
        return false;
    std::string temporary;
    int slot = -1;
    FILE* file = CreateTemporaryBeside(found, temporary, slot, error);
    if (file == nullptr)
        return false;
    const bool ok = WriteAndCommit(file, found, temporary, write, error);
    if (!ok)
        ::unlinkat(found.folder.Get(), temporary.c_str(), 0);
    UnregisterTemporaryFile(slot);
    return ok && SyncFolder(found, error);
}
