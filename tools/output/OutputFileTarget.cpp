/*
 * Walks an output path one name at a time, from the root or the current folder, and ends with the
 * folder and name to write. Each name is opened or examined relative to the folder held open from
 * the step before. Run takes names from a queue: EnterFolder gets all but the last, ReachFile the
 * last, and both pass links to FollowLink, which puts the link's own names at the front of the
 * queue. The result is filled only on success.
 */
#include "tools/output/OutputFileTarget.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Symbolic links followed before giving up, as the system does.
constexpr int kMaxLinkHops = 40;

std::string ErrnoText(int number)
{
    return std::strerror(number);
}

// A folder that everyone may write to but where only an entry's owner may
// rename or remove it: another user's link there may lead anywhere.
bool IsSharedFolder(const struct stat& folder)
{
    // Both bits must be set: mode 1777 counts as shared, 0777 and 1755 do not.
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// Empty names are dropped but . and .. are kept: "/a//../b/" gives a, .. and b. Callers test for
// leading and trailing slashes themselves.
std::deque<std::string> ComponentsOf(const std::string& path)
{
    std::deque<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            components.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return components;
}

std::string Joined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Walks a path one name at a time from a folder held open, following links
// under the shared-folder rule.
class TargetWalk {
public:
    explicit TargetWalk(const std::string& path)
        : m_remaining(ComponentsOf(path)), m_bTrailingSlash(!path.empty() && path.back() == '/')
    {
        Restart(!path.empty() && path.front() == '/');
    }

    bool Run(OutputTarget& found, std::string& error)
    {
        if (!m_folder.IsOpen())
            return Fail(error, "cannot open the folder " + Shown() + ": " + ErrnoText(errno));
        if (m_remaining.empty() || m_bTrailingSlash)
            return Fail(error, Shown() + " is a folder");
        while (!m_remaining.empty()) {
            const std::string name = m_remaining.front();
            m_remaining.pop_front();
            // Worked out anew at each turn, because links add names: when the last name is a link
            // to x/y, x becomes a folder to enter and y the new last name.
            const bool last = m_remaining.empty();
            if (!last && !EnterFolder(name, error))
                return false;
            if (last && !ReachFile(name, found, error))
                return false;
        }
        return true;
    }

private:
    bool Fail(std::string& error, const std::string& text)
    {
        error = text;
        return false;
    }

    std::string Shown() const { return m_shown.empty() ? std::string(".") : m_shown; }

    void Restart(bool bAbsolute)
    {
        // O_PATH needs no read permission on the folder, and the descriptor still serves as the
        // base for openat, fstatat and readlinkat.
        m_folder.Reset(::open(bAbsolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        // Assigned as one character: GCC 12 at -O3 warns about copying a
        // literal here, wrongly.
        if (bAbsolute)
            m_shown.assign(1, '/');
    }

    bool EnterFolder(const std::string& name, std::string& error)
    {
        if (name == ".")
            return true;
        // With O_DIRECTORY and O_NOFOLLOW together, a symbolic link fails with ENOTDIR just as a
        // plain file does; the fstatat below tells the two apart.
        const int fd = ::openat(m_folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            m_folder.Reset(fd);
            m_shown = Joined(m_shown, name);
            return true;
        }
        // Kept because fstatat may overwrite errno before the messages below use it.
        const int openError = errno;
        struct stat status {};
        if (openError == ENOTDIR && ::fstatat(m_folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode))
            return FollowLink(name, status, error);
        const std::string path = Joined(m_shown, name);
        if (openError == ENOENT)
            return Fail(error, "the folder " + path + " does not exist");
        if (openError == ENOTDIR)
            return Fail(error, path + " is not a folder");
        return Fail(error, "cannot open the folder " + path + ": " + ErrnoText(openError));
    }

    bool ReachFile(const std::string& name, OutputTarget& found, std::string& error)
    {
        const std::string path = Joined(m_shown, name);
        if (name == "." || name == "..")
            return Fail(error, path + " is a folder");
        struct stat status {};
        if (::fstatat(m_folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return Fail(error, "cannot look at " + path + ": " + ErrnoText(errno));
            // A file is made through a link only when every link on the way
            // could be trusted to lead where its owner meant.
            if (!m_strUntrustedLink.empty())
                return Fail(error, m_strUntrustedLink + " is a link of another user in a shared folder to no file");
            found.bExists = false;
        } else if (S_ISLNK(status.st_mode)) {
            return FollowLink(name, status, error);
        } else if (S_ISDIR(status.st_mode)) {
            return Fail(error, path + " is a folder");
        } else if (!S_ISREG(status.st_mode)) {
            return Fail(error, path + " is not a regular file");
        } else {
            found.bExists = true;
            found.status = status;
        }
        found.folder = std::move(m_folder);
        found.strName = name;
        found.strShown = path;
        return true;
    }

    // Puts the link's destination in front of the names still to walk.
    bool FollowLink(const std::string& name, const struct stat& link, std::string& error)
    {
        const std::string path = Joined(m_shown, name);
        // Counted over the whole walk, so links that lead to each other end with an error at the
        // 41st instead of looping forever.
        if (++m_nHops > kMaxLinkHops)
            return Fail(error, "cannot follow the link " + path + ": " + ErrnoText(ELOOP));
        struct stat folder {};
        if (::fstat(m_folder.Get(), &folder) != 0)
            return Fail(error, "cannot look at the folder " + Shown() + ": " + ErrnoText(errno));
        if (IsSharedFolder(folder) && link.st_uid != ::geteuid()) {
            if (link.st_uid != folder.st_uid)
                return Fail(error, path + " is a link of another user in a shared folder");
            // A link of the folder's owner is followed but remembered for the rest of the walk: it
            // may lead to a file that exists, while ReachFile refuses to have a new one made
            // through it.
            if (m_strUntrustedLink.empty())
                m_strUntrustedLink = path;
        }
        // One byte more than the link should need, so that a full buffer shows the link has grown:
        // a 10-byte link gets 11 bytes, and reading 11 is refused. Links that report size 0, as
        // many in /proc do, get room for PATH_MAX.
        std::string destination(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlinkat(m_folder.Get(), name.c_str(), destination.data(), destination.size());
        if (length < 0 || static_cast<std::size_t>(length) >= destination.size())
            return Fail(error, "cannot read the link " + path + ": " + ErrnoText(length < 0 ? errno : ENAMETOOLONG));
        if (length == 0)
            return Fail(error, path + " is an empty link");
        destination.resize(static_cast<std::size_t>(length));
        const bool last = m_remaining.empty();
        std::deque<std::string> components = ComponentsOf(destination);
        // Only a link in last place must name a file; one in the middle may be / or end in a
        // slash, since more names follow it.
        if (last && (components.empty() || destination.back() == '/'))
            return Fail(error, path + " leads to a folder");
        // For a/link/c with link leading to x/y, the queue goes from c to x, y, c.
        m_remaining.insert(m_remaining.begin(), components.begin(), components.end());
        // A relative destination needs no move, since m_folder is still the folder the link is in.
        if (destination.front() == '/') {
            m_shown.clear();
            Restart(true);
            if (!m_folder.IsOpen())
                return Fail(error, "cannot open the folder /: " + ErrnoText(errno));
        }
        return true;
    }

    platform::UniqueFd m_folder;
    std::string m_shown; // the path of m_folder as walked, for messages
    std::deque<std::string> m_remaining;
    bool m_bTrailingSlash = false;
    int m_nHops = 0;
    std::string m_strUntrustedLink; // the first link followed that is not our own
};

} // namespace

bool FindOutputTarget(const std::filesystem::path& target, OutputTarget& found, std::string& error)
{
    TargetWalk walk(target.string());
    return walk.Run(found, error);
}
