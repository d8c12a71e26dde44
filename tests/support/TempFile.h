// A file of given bytes in a folder of the test process's own inside the
// system's temporary folder, removed again when the test is done. The folder
// is made private (mkdtemp), so that another user of a shared /tmp cannot
// plant a link where a test is about to write.
#pragma once

#include "platform/core/cstring.h"
#include "tests/support/PsdBuilder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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

class TempFile {
public:
    explicit TempFile(const Bytes& bytes, const std::string& name = "quarnel-test.psd")
    {
        // The number has a fixed width, so that every file's path is as long
        // as the last one's: tests compare the memory of loads, and a load
        // holds its path.
        static std::atomic<unsigned> counter{0};
        char number[16];
        std::snprintf(number, sizeof number, "%08u", counter++ % 100000000u);
        m_path = TempFileFolder() / ("quarnel-" + std::string(number) + "-" + name);
        if (FILE* file = std::fopen(m_path.c_str(), "wb")) {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    ~TempFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    CString WidePath() const { return CString::FromUtf8(m_path.string()); }

private:
    std::filesystem::path m_path;
};
