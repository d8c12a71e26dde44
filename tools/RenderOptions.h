// The converter's command line: options and operands, and its help text.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

enum class OutputFormat { Bmp, Png };

// The output name that stands for standard output, and the input name
// that stands for standard input.
constexpr const char* kStandardStreamName = "-";

// Most files a batch converts at once (each has a temporary file slot).
constexpr int kMaxJobs = 256;

struct RenderOptions {
    bool bHelp = false;
    bool bVersion = false;
    bool bQuiet = false;                // errors only
    std::vector<std::string> inputs;    // in the order given
    std::string strOutput;              // the single form's output file, or "-"
    std::string strOutputFolder;        // the batch form's folder (-o); empty in the single form
    std::optional<OutputFormat> format; // --format; otherwise the output name's extension (PNG in a batch)
    int nPngLevel = 0;                  // 0: the writer's default
    int nJobs = 0;                      // 0: one per processor
    int nSize = 0;                      // the longer side of a thumbnail; 0: full size
    std::uint64_t nMemoryLimit = 0;     // --memory-limit in bytes; 0: QUARNEL_MEMORY_LIMIT or the default

    bool IsBatch() const { return !strOutputFolder.empty(); }
};

// Reads arguments (without the program name). False, with error set, when
// the command line is wrong; --help and --version end the reading.
bool ParseRenderOptions(const std::vector<std::string>& arguments, RenderOptions& options, std::string& error);

// The processors this process may run on (at least 1): the default of -j.
unsigned ProcessorCount();

// The format an output name asks for by its extension (any case).
std::optional<OutputFormat> FormatOfName(const std::string& name);

void PrintRenderHelp(std::ostream& out);
