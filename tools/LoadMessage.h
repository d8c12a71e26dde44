// The converter's text for a load result: the load result table's meaning,
// made more precise where the file or the document shows why a load was
// refused (a large document, a depth that is not shown, why a file cannot
// be opened).
#pragma once

#include "psd/PsdDocument.h"

#include <string>

// document is the one the load ran on; path the file it was given.
std::string LoadMeaning(int code, const CPsdDocument& document, const std::string& path);

// "PATH: load result N (meaning)", the line the converter prints per load.
std::string LoadLine(int code, const CPsdDocument& document, const std::string& path);
