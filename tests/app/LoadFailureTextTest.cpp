// The words a failed load is told in: the file's name, the load result's
// meaning as a sentence, the system's reason for a file that cannot be
// opened, and never a code number.
#include "app/LoadFailureText.h"

#include "psd/LoadResult.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

const CString kPath(u"/home/user/Pictures/2026 \u00E9t\u00E9/b 17.psd");

std::string Utf8(const CString& text)
{
    return text.ToUtf8();
}

// The text without the path and the load result's words, which may hold
// numbers of their own (a depth of 16 bits): what is left has no digit
// unless a code number was added.
std::string WithoutPathAndMeaning(std::string text, int nLoadResult)
{
    for (const std::string& part : {Utf8(kPath), std::string(LoadResult::Meaning(nLoadResult)).substr(1)}) {
        const std::size_t at = text.find(part);
        if (at != std::string::npos)
            text.erase(at, part.size());
    }
    return text;
}

TEST(LoadFailureText, NamesTheFileAndEveryResultInWordsWithoutItsNumber)
{
    for (int code = LoadResult::kCannotShow - 2; code <= 1; ++code) {
        if (code == LoadResult::kOk)
            continue;
        SCOPED_TRACE(code);
        const std::string text = Utf8(LoadFailureText(kPath, code, LoadFailure{}));
        EXPECT_EQ(text.rfind("\u201C" + Utf8(kPath) + "\u201D cannot be shown.\n\n", 0), 0u) << text;
        std::string meaning = LoadResult::Meaning(code);
        meaning[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(meaning[0])));
        EXPECT_NE(text.find(meaning), std::string::npos) << text;
        EXPECT_EQ(text.back(), '.');
        EXPECT_EQ(WithoutPathAndMeaning(text, code).find_first_of("0123456789"), std::string::npos) << text;
    }
}

TEST(LoadFailureText, GivesTheSystemsReasonOnlyForAFileThatCannotBeOpened)
{
    struct Case {
        const char* name;
        int nLoadResult;
        int nOpenError;
        bool bReason;
    };
    for (const Case& c : {Case{"no such file", LoadResult::kCannotOpen, ENOENT, true},
                          Case{"not allowed", LoadResult::kCannotOpen, EACCES, true},
                          Case{"no reason recorded", LoadResult::kCannotOpen, 0, false},
                          Case{"opened, then failed", LoadResult::kBadHeader, ENOENT, false}}) {
        SCOPED_TRACE(c.name);
        LoadFailure failure;
        failure.nOpenError = c.nOpenError;
        const std::string text = Utf8(LoadFailureText(kPath, c.nLoadResult, failure));
        const std::string reason = c.nOpenError != 0 ? std::strerror(c.nOpenError) : "";
        EXPECT_EQ(c.nOpenError != 0 && text.find(": " + reason + ".") != std::string::npos, c.bReason) << text;
        EXPECT_EQ(WithoutPathAndMeaning(text, c.nLoadResult).find_first_of("0123456789"), std::string::npos) << text;
    }
}

} // namespace
