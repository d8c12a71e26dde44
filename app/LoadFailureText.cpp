#include "app/LoadFailureText.h"

#include "psd/LoadFailureWords.h"

#include <string>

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

CString LoadFailureText(const CString& strPath, int nLoadResult, const LoadFailure& failure)
{
    CString text(u"\u201C");
    text += strPath;
    text += CString(u"\u201D cannot be shown.\n\n");
    text += CString::FromUtf8(Capitalised(LoadFailureWords(nLoadResult, failure)));
    text += CString(u".");
    return text;
}
