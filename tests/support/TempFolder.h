// The test process's own folder inside the system's temporary folder, for
// the files a test writes. It is made private (mkdtemp), so that another
// user of a shared /tmp cannot plant a link where a test is about to
// write; an empty path when it cannot be made.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

// The process's private folder, made at first use and removed with what is
// left in it when the process that made it ends (a forked child leaves it).
inline const std::filesystem::path& TempFileFolder()
{
    struct Folder {
        Folder() : pid(::getpid())
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-test-XXXXXX").string();
            if (::mkdtemp(pattern.data()) != nullptr)
                path = pattern;
        }
        ~Folder()
        {
            std::error_code ignored;
            if (!path.empty() && ::getpid() == pid)
                std::filesystem::remove_all(path, ignored);
        }
        pid_t pid;
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}
