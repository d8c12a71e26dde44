// The converter's text for a load result: the words the viewer gives too,
// made precise by what the failed load saw (a large document, a depth that
// is not shown, the memory limit, why a file cannot be opened).
#pragma once

#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"

#include <string>

struct LoadAttempt {
    int nCode = LoadResult::kCannotOpen;
};

// Loads the file at path (UTF-8, or any bytes) into document.
LoadAttempt LoadFile(CPsdDocument& document, const std::string& path);

// document is the one the load ran on.
std::string LoadMeaning(const LoadAttempt& attempt, const CPsdDocument& document);

// "PATH: load result N (MEANING)", the line the converter prints per load.
std::string LoadLine(const std::string& path, const LoadAttempt& attempt, const std::string& meaning);
