// A file of given bytes in the test process's private folder
// (tests/support/TempFolder.h), removed again when the test is done.
#pragma once

#include "platform/core/cstring.h"
#include "tests/support/PsdBuilder.h"
#include "tests/support/TempFolder.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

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
