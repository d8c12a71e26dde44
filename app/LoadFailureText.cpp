#include "app/LoadFailureText.h"

#include "platform/core/crt.h"
#include "psd/LoadResult.h"

#include <string>
#include <utility>

namespace {

// The load results' texts are phrases for a tool's output; in a message box
// the phrase begins a sentence.
std::string Capitalised(std::string text)
{
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text;
}

} // namespace

CString LoadFailureText(const CString& strPath, int nLoadResult, int nOpenError)
{
    CString text(u"\u201C");
    text += strPath;
    text += CString(u"\u201D cannot be shown.\n\n");
    text += CString::FromUtf8(Capitalised(LoadResult::Meaning(nLoadResult)));
    // The system's reason comes in the user's language, as the C library
    // words it under the locale the application took from the environment;
    // a reason that is not UTF-8 is left out rather than shown garbled.
    if (nLoadResult == LoadResult::kCannotOpen && nOpenError != 0) {
        std::u16string systemReason;
        if (platform::Utf8ToUtf16(platform::OpenFailureReason(nOpenError), systemReason)) {
            text += CString(u": ");
            text += CString(std::move(systemReason));
        }
    }
    text += CString(u".");
    return text;
}
