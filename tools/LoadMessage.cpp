#include "tools/LoadMessage.h"

#include "psd/LoadResult.h"
#include "psd/MemoryLimit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Version 2 of the format is the large document format (PSB); the reader
// takes version 1 only and refuses the rest as a bad header.
bool IsLargeDocument(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    unsigned char start[6] = {};
    const bool read = std::fread(start, 1, sizeof start, file) == sizeof start;
    std::fclose(file);
    return read && std::memcmp(start, "8BPS", 4) == 0 && start[4] == 0 && start[5] == 2;
}

// The system's reason why the file cannot be opened, asked again. The
// reader takes wide paths, so a name that is not UTF-8 cannot reach it.
std::string OpenError(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::strerror(errno);
    std::fclose(file);
    return !path.empty() && CString::FromUtf8(path).IsEmpty() ? "its name is not UTF-8" : "";
}

bool IsShownDepth(int depth)
{
    return depth == 8 || depth == 16;
}

} // namespace

std::string LoadMeaning(int code, const CPsdDocument& document, const std::string& path)
{
    switch (code) {
    case LoadResult::kCannotOpen: {
        const std::string reason = OpenError(path);
        return reason.empty() ? LoadResult::Meaning(code) : LoadResult::Meaning(code) + (": " + reason);
    }
    case LoadResult::kImageDataFailed:
        if (LastLoadExceededMemoryLimit()) {
            const std::uint64_t limit = LoadMemoryLimit();
            return limit >= (1u << 20) ? "larger than the memory limit of " + std::to_string(limit >> 20) + " MiB"
                                       : "larger than the memory limit of " + std::to_string(limit) + " bytes";
        }
        break;
    case LoadResult::kBadHeader:
        if (std::filesystem::is_directory(path))
            return "a folder, not a PSD file";
        if (IsLargeDocument(path))
            return "a PSB large document (version 2), which is not supported";
        break;
    // The depth refusals, and a missing bitmap that the depth caused on a
    // document that never held one, come after the header of this very file
    // was read, so the header's depth is this file's.
    case LoadResult::kOneBitDepth:
    case LoadResult::kUnsupportedDepth:
    case LoadResult::kNoDisplayBitmap: {
        const int depth = document.m_header.nDepth;
        if (depth == 1)
            return "1 bit per channel is not supported";
        if (!IsShownDepth(depth) && depth > 0)
            return std::to_string(depth) + " bits per channel are not supported";
        break;
    }
    default:
        break;
    }
    return LoadResult::Meaning(code);
}

std::string LoadLine(int code, const CPsdDocument& document, const std::string& path)
{
    return path + ": load result " + std::to_string(code) + " (" + LoadMeaning(code, document, path) + ")";
}
