#include "psd/LoadFailureWords.h"

#include "platform/core/crt.h"
#include "psd/LoadResult.h"

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Whole mebibytes from 1 MiB on, rounded as asked; bytes below.
std::string SizeText(std::uint64_t nBytes, bool bRoundUp)
{
    if (nBytes < kMiB)
        return std::to_string(nBytes) + " bytes";
    const std::uint64_t mebibytes = nBytes / kMiB + (bRoundUp && nBytes % kMiB != 0 ? 1 : 0);
    return std::to_string(mebibytes) + " MiB";
}

std::string OverLimitWords(const LoadFailure& failure)
{
    const std::string limit = SizeText(failure.nLimitBytes, false);
    const std::string need = SizeText(failure.nNeedBytes, true);
    const char* setting = failure.szLimitSetting != nullptr ? failure.szLimitSetting : kMemoryLimitVariable;
    const std::string setBy = std::string(", which ") + setting + " sets: it needs " + need;
    if (failure.nNeedBytes > failure.nLimitBytes)
        return "larger than the memory limit of " + limit + setBy;
    return "larger than what is left of the memory limit of " + limit + setBy + " and " +
           SizeText(failure.nTakenBytes, true) + " is taken";
}

// The system's reason, in the user's language as the C library words it; a
// reason that is not UTF-8 is left out rather than shown garbled.
std::string OpenWords(int nOpenError)
{
    std::string words = LoadResult::Meaning(LoadResult::kCannotOpen);
    if (nOpenError == 0)
        return words;
    const std::string reason = platform::OpenFailureReason(nOpenError);
    std::u16string unused;
    if (platform::Utf8ToUtf16(reason, unused))
        words += ": " + reason;
    return words;
}

} // namespace

std::string LoadFailureWords(int nCode, const LoadFailure& failure)
{
    switch (nCode) {
    case LoadResult::kCannotOpen: return OpenWords(failure.nOpenError);
    case LoadResult::kBadHeader:
        // Version 2 of the format is the large document format.
        if (failure.nVersion == 2)
            return "a PSB large document (version 2), which is not supported";
        break;
    case LoadResult::kImageDataFailed:
        if (failure.nLimitBytes != 0)
            return OverLimitWords(failure);
        break;
    case LoadResult::kOneBitDepth:
    case LoadResult::kUnsupportedDepth:
    case LoadResult::kNoDisplayBitmap:
        if (failure.nDepth == 1)
            return "1 bit per channel is not supported";
        if (failure.nDepth > 0)
            return std::to_string(failure.nDepth) + " bits per channel are not supported";
        break;
    default: break;
    }
    return LoadResult::Meaning(nCode);
}
