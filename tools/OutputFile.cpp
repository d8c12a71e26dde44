#include "tools/OutputFile.h"

#include "tools/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Symbolic links followed before giving up, as the system does.
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kRandomLength = 10;

std::string ErrnoText(int number)
{
    return std::strerror(number);
}

std::string FolderText(const std::filesystem::path& folder)
{
    return folder.empty() ? std::string(".") : folder.string();
}

// The file a chain of symbolic links ends at; the target itself when it is
// no link. A link to a file that does not exist yet leads to that name.
bool FollowLinks(const std::filesystem::path& target, std::filesystem::path& resolved, std::string& error)
{
    resolved = target;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(resolved.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        std::string destination(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(resolved.c_str(), destination.data(), destination.size());
        if (length < 0 || static_cast<std::size_t>(length) >= destination.size()) {
            error = "cannot read the link " + resolved.string() + ": " + ErrnoText(length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        destination.resize(static_cast<std::size_t>(length));
        const std::filesystem::path next(destination);
        resolved = next.is_absolute() ? next : resolved.parent_path() / next;
    }
    error = "cannot follow the link " + target.string() + ": " + ErrnoText(ELOOP);
    return false;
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

// What a replaced file had: its mode, owner and group.
struct Existing {
    bool bExists = false;
    struct stat status {};
};

// Gives the new file the old one's owner and group where allowed, then its
// permission bits; set-user and set-group bits only with the old owner.
void TakeOverOwnership(int fd, const Existing& existing)
{
    const struct stat& old = existing.status;
    bool ownerKept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    if (!ownerKept)
        ownerKept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0 && old.st_uid == ::geteuid();
    ::fchmod(fd, old.st_mode & (ownerKept ? 07777 : 0777));
}

// Opens a new file beside the target under a random name no other writer
// uses. A new target gets the mode 0666 that the umask cuts down, as any
// new file; a replacement starts private and takes over the old file's
// bits before any byte is written.
FILE* CreateTemporaryBeside(const std::filesystem::path& target, const Existing& existing,
                            std::filesystem::path& temporary, int& slot, std::string& error)
{
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryNameFor(target.filename().string(), RandomPart());
        temporary = folder.empty() ? std::filesystem::path(name) : folder / name;
        // Registered before it exists, so that no signal finds the file made
        // but unknown; a taken random name is all but impossible.
        slot = RegisterTemporaryFile(temporary.c_str());
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existing.bExists ? 0600 : 0666);
        if (fd < 0) {
            const int openError = errno;
            UnregisterTemporaryFile(slot);
            if (openError == EEXIST)
                continue;
            error = "cannot create a temporary file in " + FolderText(folder) + ": " + ErrnoText(openError);
            return nullptr;
        }
        if (existing.bExists)
            TakeOverOwnership(fd, existing);
        FILE* file = ::fdopen(fd, "wb");
        if (file == nullptr) {
            error = "cannot open " + temporary.string() + ": " + ErrnoText(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            UnregisterTemporaryFile(slot);
        }
        return file;
    }
    error = "cannot find a free temporary name in " + FolderText(folder);
    return nullptr;
}

// Makes the rename durable. A file system that cannot sync folders says so
// with EINVAL; that is no failure of the write.
bool SyncFolder(const std::filesystem::path& folder, std::string& error)
{
    const int fd = ::open(FolderText(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL)) {
        error = "cannot sync the folder " + FolderText(folder) + ": " + ErrnoText(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool WriteAndCommit(FILE* file, const std::filesystem::path& target, const std::filesystem::path& temporary,
                    const std::function<bool(FILE*, std::string&)>& write, std::string& error)
{
    bool ok = write(file, error);
    if (ok && (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)) {
        error = "cannot write " + target.string() + ": " + ErrnoText(errno);
        ok = false;
    }
    // A failing close can still mean lost data, so it is checked too.
    if (std::fclose(file) != 0 && ok) {
        error = "cannot write " + target.string() + ": " + ErrnoText(errno);
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = "cannot replace " + target.string() + ": " + ErrnoText(errno);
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
    std::filesystem::path resolved;
    if (!FollowLinks(target, resolved, error))
        return false;
    Existing existing;
    if (::stat(resolved.c_str(), &existing.status) == 0) {
        if (!S_ISREG(existing.status.st_mode)) {
            error = resolved.string() + (S_ISDIR(existing.status.st_mode) ? " is a folder" : " is not a regular file");
            return false;
        }
        existing.bExists = true;
    }

    std::filesystem::path temporary;
    int slot = -1;
    FILE* file = CreateTemporaryBeside(resolved, existing, temporary, slot, error);
    if (file == nullptr)
        return false;
    const bool ok = WriteAndCommit(file, resolved, temporary, write, error);
    if (!ok)
        ::unlink(temporary.c_str());
    UnregisterTemporaryFile(slot);
    return ok && SyncFolder(resolved.parent_path(), error);
}
