// Writes a loaded document's picture to an output file, scaled down first
// for a thumbnail: the step that both forms of the converter end with.
#pragma once

#include "psd/PsdDocument.h"
#include "tools/RenderOptions.h"

#include <cstdint>
#include <ostream>
#include <string>

struct OutputSettings {
    OutputFormat format = OutputFormat::Png;
    int nPngLevel = 0;                       // 0: the writer's default
    int nSize = 0;                           // the longer side of a thumbnail; 0: full size
    unsigned nThreads = 1;                   // threads a PNG's rows may be filtered on
    std::ostream* pStandardOutput = nullptr; // where an output named "-" goes
    const char* szLimitSetting = nullptr;    // the option that set the memory limit; null: the environment
};

OutputSettings OutputSettingsOf(const RenderOptions& options);

// What writing a picture of the given size holds beside its bitmap: the
// scaled bitmap and the writer's buffers. A converter's loads claim it
// with the picture (LoadOptions::pictureUseBytes).
std::uint64_t PictureOutputBytes(LONG width, LONG height, const OutputSettings& settings);

// The load options of a converter's document: every load claims from the
// run's budget its peak, or its picture and the writing of it with these
// settings; bWait lets a claim wait for other jobs to give back memory.
LoadOptions ConverterLoadOptions(CMemoryBudget& budget, bool bWait, const OutputSettings& settings);

// False, with error set, when the document has no picture, the memory
// budget its load claimed from cannot hold the writing, or the file cannot
// be written. An output named "-" goes to settings.pStandardOutput. warning
// gets what the caller may want to tell (a resolution that the format
// cannot hold).
bool WritePicture(const CPsdDocument& document, const std::string& output, const OutputSettings& settings,
                  std::string& error, std::string& warning);
