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

// Loads the file at path (UTF-8, or any bytes) into document.
LoadAttempt LoadFile(CPsdDocument& document, const std::string& path);

// document is the one the load ran on; path the file it was given.
std::string LoadMeaning(const LoadAttempt& attempt, const CPsdDocument& document, const std::string& path);

// "PATH: load result N (MEANING)", the line the converter prints per load;
// meaning is LoadMeaning's, worked out once a load (it may read the file).
std::string LoadLine(const std::string& path, const LoadAttempt& attempt, const std::string& meaning);
