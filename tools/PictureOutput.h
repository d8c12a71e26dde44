// Writes a loaded picture to an output file (the document's, or the
// thumbnail its load made): the step that both forms of the converter end
// with.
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

// What writing a picture loaded at the given size holds beside it: the
// writer's buffers for the picture or its thumbnail. A converter's loads
// claim it with the picture (LoadOptions::nCallerBytes, tools/ConverterLoad.h).
std::uint64_t PictureOutputBytes(LONG width, LONG height, const OutputSettings& settings);

// The load options of a converter's document: every load claims from the
// run's budget its peak, or its picture and the writing of it with these
// settings; bWait lets a claim wait for other jobs to give back memory.
LoadOptions ConverterLoadOptions(CMemoryBudget& budget, bool bWait, const OutputSettings& settings);

// Writes picture, which document's last load made (null: none). False,
// with error set, when there is no picture, the memory budget the load
// claimed from cannot hold the writing, or the file cannot be written. An output named "-" goes to
// settings.pStandardOutput. warning gets what the caller may want to tell (a resolution that the format cannot hold).
bool WritePicture(const CPsdDocument& document, const pixels::Picture* picture, const std::string& output,
                  const OutputSettings& settings, std::string& error, std::string& warning);
