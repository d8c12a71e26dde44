// The converter's loads: a file into a document, and for a thumbnail
// through the thumbnail's scaler (tools/ThumbnailRows.h), which keeps only
// the thumbnail of a large picture, never the whole; and the converter's words
// for a load's result, the viewer's made precise by what the failed load
// saw (a large document, a depth that is not shown, the memory limit, why a
// file cannot be opened).
#pragma once

#include "pixels/Picture.h"
#include "pixels/RowSink.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tools/PictureOutput.h"
#include "tools/ThumbnailRows.h"

#include <memory>
#include <optional>
#include <string>

struct LoadAttempt {
    int nCode = LoadResult::kCannotOpen;
};

class CConverterLoad {
public:
    // nThumbnailSide: the longer side of thumbnails; 0 for the whole picture.
    // With settings, each load claims what writing its picture so will hold
    // (PictureOutputBytes), worked out from the file's header first.
    explicit CConverterLoad(int nThumbnailSide = 0, const OutputSettings* pSettings = nullptr);

    // Loads the file at path (UTF-8, or any bytes) into document; a sink,
    // when given, takes the rows in place of the thumbnail or the document.
    LoadAttempt Load(CPsdDocument& document, const std::string& path, pixels::CRowSink* pSink = nullptr);

    // The picture the last load made to be written: the thumbnail, or the
    // document's picture; null when there is none.
    const pixels::Picture* Picture(const CPsdDocument& document);

private:
    std::unique_ptr<CThumbnailRows> m_thumbnail;
    std::optional<OutputSettings> m_settings;
};

// document is the one the load ran on.
std::string LoadMeaning(const LoadAttempt& attempt, const CPsdDocument& document);

// "PATH: load result N (MEANING)", the line the converter prints per load.
std::string LoadLine(const std::string& path, const LoadAttempt& attempt, const std::string& meaning);
