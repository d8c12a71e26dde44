#include "tools/LoadMessage.h"

#include "platform/core/crt.h"
#include "psd/MemoryLimit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Version 2 of the format is the large document format (PSB); the reader
// takes version 1 only and refuses the rest as a bad header. Opened as the
// reader opens, so that nothing but a regular file is read.
bool IsLargeDocument(const std::string& path)
{
    FILE* file = _wfopen(CString::FromUtf8(path), u"rb");
    if (file == nullptr)
        return false;
    unsigned char start[6] = {};
    const bool read = std::fread(start, 1, sizeof start, file) == sizeof start;
    std::fclose(file);
    return read && std::memcmp(start, "8BPS", 4) == 0 && start[4] == 0 && start[5] == 2;
}

bool IsShownDepth(int depth)
{
    return depth == 8 || depth == 16;
}

} // namespace

LoadAttempt LoadFile(CPsdDocument& document, const std::string& path)
{
    LoadAttempt attempt;
    errno = 0;
    attempt.nCode = document.Load(CString::FromUtf8(path));
    if (attempt.nCode == LoadResult::kCannotOpen)
        attempt.nOpenError = errno;
    attempt.bOverMemoryLimit = attempt.nCode == LoadResult::kImageDataFailed && LastLoadExceededMemoryLimit();
    return attempt;
}

std::string LoadMeaning(const LoadAttempt& attempt, const CPsdDocument& document, const std::string& path)
{
    const int code = attempt.nCode;
    switch (code) {
    case LoadResult::kOk:
        if (document.m_bBuiltFromLayers)
            return "picture loaded, built from its layers: the file holds no real composite";
        break;
    case LoadResult::kCannotOpen:
        if (attempt.nOpenError == 0)
            break;
        return LoadResult::Meaning(code) + (": " + platform::OpenFailureReason(attempt.nOpenError));
    case LoadResult::kImageDataFailed:
        if (attempt.bOverMemoryLimit) {
            const std::uint64_t limit = LoadMemoryLimit();
            return limit >= (1u << 20) ? "larger than the memory limit of " + std::to_string(limit >> 20) + " MiB"
                                       : "larger than the memory limit of " + std::to_string(limit) + " bytes";
        }
        break;
    case LoadResult::kBadHeader:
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
    default: break;
    }
    return LoadResult::Meaning(code);
}

std::string LoadLine(const std::string& path, const LoadAttempt& attempt, const std::string& meaning)
{
    return path + ": load result " + std::to_string(attempt.nCode) + " (" + meaning + ")";
}
