#include "tools/LoadMessage.h"

#include "psd/LoadFailureWords.h"
#include "tools/ThumbnailRows.h"

LoadAttempt LoadFile(CPsdDocument& document, const std::string& path, int nThumbnailSide)
{
    LoadAttempt attempt;
    CThumbnailRows thumbnail(nThumbnailSide);
    document.m_loadOptions.pRowSink = nThumbnailSide > 0 ? &thumbnail : nullptr;
    attempt.nCode = document.Load(CString::FromUtf8(path));
    document.m_loadOptions.pRowSink = nullptr;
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
