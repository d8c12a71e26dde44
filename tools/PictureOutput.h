// Writes a loaded document's picture to an output file, scaled down first
// for a thumbnail: the step that both forms of the converter end with.
#pragma once

#include "psd/PsdDocument.h"
#include "tools/RenderOptions.h"

#include <ostream>
#include <string>

struct OutputSettings {
    OutputFormat format = OutputFormat::Png;
    int nPngLevel = 0;                       // 0: the writer's default
    int nSize = 0;                           // the longer side of a thumbnail; 0: full size
    unsigned nThreads = 1;                   // threads a PNG's rows may be filtered on
    std::ostream* pStandardOutput = nullptr; // where an output named "-" goes
};

OutputSettings OutputSettingsOf(const RenderOptions& options);

// False, with error set, when the document has no picture or the file
// cannot be written. An output named "-" goes to settings.pStandardOutput. warning gets what the caller may want to
// tell (a resolution that the format cannot hold).
bool WritePicture(const CPsdDocument& document, const std::string& output, const OutputSettings& settings,
                  std::string& error, std::string& warning);
