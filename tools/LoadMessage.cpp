/*
 * Runs a document's load, with or without a row sink, and puts its result into words. Both
 * LoadFile forms go through LoadInto, which lends the sink to the document for that one load.
 */
#include "tools/LoadMessage.h"

#include "psd/LoadFailureWords.h"
#include "tools/ThumbnailRows.h"

namespace {

LoadAttempt LoadInto(CPsdDocument& document, const std::string& path, CDisplayRowSink* sink)
{
    LoadAttempt attempt;
    document.m_loadOptions.pRowSink = sink;
    attempt.nCode = document.Load(CString::FromUtf8(path));
    // The sink may be a local of LoadFile, so the document must not keep a pointer to it after the
    // load.
    document.m_loadOptions.pRowSink = nullptr;
    return attempt;
}

} // namespace

LoadAttempt LoadFile(CPsdDocument& document, const std::string& path, int nThumbnailSide)
{
    CThumbnailRows thumbnail(nThumbnailSide);
    // A side of 0 or less hands over no sink, though the object is made either way.
    return LoadInto(document, path, nThumbnailSide > 0 ? &thumbnail : nullptr);
}

LoadAttempt LoadFile(CPsdDocument& document, const std::string& path, CDisplayRowSink& sink)
{
    return LoadInto(document, path, &sink);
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
