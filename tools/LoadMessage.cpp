#include "tools/LoadMessage.h"

#include "psd/LoadFailureWords.h"

LoadAttempt LoadFile(CPsdDocument& document, const std::string& path)
{
    LoadAttempt attempt;
    attempt.nCode = document.Load(CString::FromUtf8(path));
    return attempt;
}

std::string LoadMeaning(const LoadAttempt& attempt, const CPsdDocument& document)
{
    if (attempt.nCode == LoadResult::kOk && document.m_bBuiltFromLayers)
        return "picture loaded, built from its layers: the file holds no real composite";
    return LoadFailureWords(attempt.nCode, document.m_loadFailure);
}

std::string LoadLine(const std::string& path, const LoadAttempt& attempt, const std::string& meaning)
{
    return path + ": load result " + std::to_string(attempt.nCode) + " (" + meaning + ")";
}
