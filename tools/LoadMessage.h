// The converter's text for a load result: the load result table's meaning,
// made more precise where the file or the document shows why a load was
// refused (a large document, a depth that is not shown, the memory limit,
// why a file cannot be opened).
#pragma once

#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"

#include <string>

// One load and what only the moment right after it tells: the system's
// reason for a file that did not open, and whether the memory limit refused
// the picture.
struct LoadAttempt {
    int nCode = LoadResult::kCannotOpen;
    int nOpenError = 0;            // errno after a load that gave kCannotOpen, else 0
    bool bOverMemoryLimit = false; // kImageDataFailed because of the memory limit
};

// Loads the file at path (UTF-8, or any bytes) into document. With a
// thumbnail side, a picture larger than that is scaled down as it is
// decoded where the load can (tools/ThumbnailRows.h), without a bitmap of
// the whole picture; otherwise the bitmap is whole, to be scaled after.
LoadAttempt LoadFile(CPsdDocument& document, const std::string& path, int nThumbnailSide = 0);

// document is the one the load ran on; path the file it was given.
std::string LoadMeaning(const LoadAttempt& attempt, const CPsdDocument& document, const std::string& path);

// "PATH: load result N (MEANING)", the line the converter prints per load;
// meaning is LoadMeaning's, worked out once a load (it may read the file).
std::string LoadLine(const std::string& path, const LoadAttempt& attempt, const std::string& meaning);
