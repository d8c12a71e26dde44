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

// Loads the file at path (UTF-8, or any bytes) into document. With a
// thumbnail side, a picture larger than that is scaled down as it is
// decoded where the load can (tools/ThumbnailRows.h), without a bitmap of
// the whole picture; otherwise the bitmap is whole, to be scaled after.
LoadAttempt LoadFile(CPsdDocument& document, const std::string& path, int nThumbnailSide = 0);

// The same load with the banded load's rows handed to sink.
LoadAttempt LoadFile(CPsdDocument& document, const std::string& path, CDisplayRowSink& sink);

// document is the one the load ran on.
std::string LoadMeaning(const LoadAttempt& attempt, const CPsdDocument& document);

// "PATH: load result N (MEANING)", the line the converter prints per load.
std::string LoadLine(const std::string& path, const LoadAttempt& attempt, const std::string& meaning);
