/*
 * Runs one load at a time into a caller's document, then hands out the picture to write and the
 * words for the result. Load must come before Picture on the same document, since the thumbnail
 * scaler keeps state between the two calls.
 */
#include "tools/ConverterLoad.h"

#include "psd/LoadFailureWords.h"

CConverterLoad::CConverterLoad(int nThumbnailSide, const OutputSettings* pSettings)
{
    if (pSettings != nullptr)
        m_settings = *pSettings;
    if (nThumbnailSide > 0)
        m_thumbnail = std::make_unique<CThumbnailRows>(nThumbnailSide);
}

LoadAttempt CConverterLoad::Load(CPsdDocument& document, const std::string& path, pixels::CRowSink* pSink)
{
    LoadAttempt attempt;
    if (m_thumbnail)
        m_thumbnail->Reset();
    // The writer's need is a number of the picture's size: the header is
    // read first for it. A file that changes meanwhile is claimed for again
    // when its picture is written.
    document.m_loadOptions.nCallerBytes = 0;
    PsdHeader header;
    // If the header cannot be read, the claim stays 0 and the load below still runs, so its code
    // reports the failure.
    if (m_settings && CPsdDocument::ReadHeaderOf(CString::FromUtf8(path), header))
        document.m_loadOptions.nCallerBytes = PictureOutputBytes(header.nWidth, header.nHeight, *m_settings);
    // A given sink wins over the scaler; with neither, the pointer is null.
    document.m_loadOptions.pRowSink = pSink != nullptr ? pSink : m_thumbnail.get();
    attempt.nCode = document.Load(CString::FromUtf8(path));
    // The document can outlive this object and the sink, so it must not keep the pointer.
    document.m_loadOptions.pRowSink = nullptr;
    return attempt;
}

const pixels::Picture* CConverterLoad::Picture(const CPsdDocument& document)
{
    if (m_thumbnail)
        return m_thumbnail->Thumbnail(document.m_hBitmap.get());
    return document.m_hBitmap.get();
}

std::string LoadMeaning(const LoadAttempt& attempt, const CPsdDocument& document)
{
    // Plain success also takes its words from LoadFailureWords below.
    if (attempt.nCode == LoadResult::kOk && document.m_bBuiltFromLayers)
        return "picture loaded, built from its layers: the file holds no real composite";
    return LoadFailureWords(attempt.nCode, document.m_loadFailure);
}

std::string LoadLine(const std::string& path, const LoadAttempt& attempt, const std::string& meaning)
{
    return path + ": load result " + std::to_string(attempt.nCode) + " (" + meaning + ")";
}
