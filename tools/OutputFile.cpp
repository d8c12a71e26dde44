#include "tools/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int number)
{
    return std::strerror(number);
}

// Opens a new file beside the target under a name no other writer uses.
// The mode 0666 lets the umask decide the permissions, as for any new file.
FILE* CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary, std::string& error)
{
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".";
        name += target.filename().string();
        name += '.';
        name += std::to_string(::getpid());
        name += '.';
        name += std::to_string(counter++);
        name += ".tmp";
        temporary = folder.empty() ? std::filesystem::path(name) : folder / name;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = "cannot create a temporary file in " + (folder.empty() ? std::string(".") : folder.string()) +
                    ": " + ErrnoText(errno);
            return nullptr;
        }
        FILE* file = ::fdopen(fd, "wb");
        if (file == nullptr) {
            error = "cannot open " + temporary.string() + ": " + ErrnoText(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
        }
        return file;
    }
    error = "cannot find a free temporary name in " + (folder.empty() ? std::string(".") : folder.string());
    return nullptr;
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& target, const std::function<bool(FILE*, std::string&)>& write,
                         std::string& error)
{
    std::filesystem::path temporary;
    FILE* file = CreateTemporaryBeside(target, temporary, error);
    if (file == nullptr)
        return false;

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
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}
