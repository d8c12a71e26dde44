#include "tools/RenderCommand.h"

#include "QuarnelVersion.h"
#include "platform/core/cstring.h"
#include "psd/LoadResult.h"
#include "psd/MemoryBudget.h"
#include "psd/MemoryLimit.h"
#include "psd/PsdDocument.h"
#include "tools/BatchRender.h"
#include "tools/BmpRows.h"
#include "tools/ConverterLoad.h"
#include "tools/PictureOutput.h"
#include "tools/RenderOptions.h"
#include "tools/output/OutputFile.h"
#include "tools/output/StandardInput.h"

#include <new>
#include <optional>
#include <unistd.h>

namespace {

constexpr const char* kProgram = "quarnel-render";

int UsageError(std::ostream& err, const std::string& message)
{
    err << kProgram << ": " << message << "\n"
        << "Try '" << kProgram << " --help' for more information.\n";
    return RenderExit::kUsageError;
}

// Whether the picture goes to its BMP file while it loads: one file in, a
// full-size BMP file out.
bool WritesBmpWhileLoading(const RenderOptions& options, const OutputSettings& settings)
{
    return settings.format == OutputFormat::Bmp && options.nSize == 0 && options.inputs.size() == 1 &&
           options.inputs.front() != kStandardStreamName && options.strOutput != kStandardStreamName;
}

// The load runs inside the writing of the output's temporary file, and its
// rows go straight to it (tools/BmpRows.h), so that the file is written
// while the picture is decoded and no bitmap of the whole picture is made.
// The file replaces the output only when the load and the writing
// succeeded. Gives the exit status, or nothing when the output could not
// even be opened: the usual road then loads first and says why.
std::optional<int> RenderBmpWhileLoading(const RenderOptions& options, CPsdDocument& document, std::ostream& lines,
                                         std::ostream& err)
{
    const std::string& input = options.inputs.front();
    bool loaded = false;
    LoadAttempt attempt;
    std::string meaning;
    const auto write = [&](FILE* file, std::string& writeError) {
        loaded = true;
        CBmpRows rows(fileno(file));
        attempt = CConverterLoad().Load(document, input, &rows);
        meaning = LoadMeaning(attempt, document);
        if (!options.bQuiet)
            lines << LoadLine(input, attempt, meaning) << "\n";
        if (attempt.nCode != LoadResult::kOk)
            return false;
        if (rows.Wrote())
            return true;
        writeError = rows.WriteError();
        if (writeError.empty())
            writeError = "the document holds no picture";
        return false;
    };
    std::string error;
    const bool written = WriteFileAtomically(std::filesystem::path(options.strOutput), write, error);
    if (!loaded)
        return std::nullopt;
    lines.flush();
    if (attempt.nCode != LoadResult::kOk) {
        err << kProgram << ": " << options.strOutput << " not written: the last load failed (" << input << ": "
            << meaning << ")\n";
        return RenderExit::kFailed;
    }
    if (!written) {
        err << kProgram << ": " << options.strOutput << " not written: " << error << "\n";
        return RenderExit::kFailed;
    }
    return RenderExit::kWritten;
}

// The first form: every input into one document, the last picture written.
// With the picture on standard output, the load lines go with the errors.
int RenderIntoOneDocument(const RenderOptions& options, CMemoryBudget& budget, std::ostream& out, std::ostream& err)
{
    const bool toStandardOutput = options.strOutput == kStandardStreamName;
    std::ostream& lines = toStandardOutput ? err : out;
    const std::string shownOutput = toStandardOutput ? "standard output" : options.strOutput;
    OutputSettings settings = OutputSettingsOf(options);
    settings.nThreads = ProcessorCount();
    settings.pStandardOutput = &out;
    CPsdDocument document;
    document.m_loadOptions = ConverterLoadOptions(budget, false, settings);
    if (WritesBmpWhileLoading(options, settings)) {
        if (const std::optional<int> exit = RenderBmpWhileLoading(options, document, lines, err))
            return *exit;
    }
    StandardInputCopy standardInput;
    CConverterLoad load(options.nSize, &settings);
    LoadAttempt last;
    std::string lastMeaning;
    for (const std::string& input : options.inputs) {
        std::string path = input;
        if (input == kStandardStreamName) {
            std::string error;
            if (!standardInput.Make(STDIN_FILENO, error)) {
                err << kProgram << ": " << error << "\n";
                return RenderExit::kFailed;
            }
            path = standardInput.Path();
        }
        last = load.Load(document, path);
        lastMeaning = LoadMeaning(last, document);
        if (!options.bQuiet)
            lines << LoadLine(input, last, lastMeaning) << "\n";
    }
    lines.flush();
    const std::string& lastInput = options.inputs.back();
    if (last.nCode != LoadResult::kOk) {
        err << kProgram << ": " << shownOutput << " not written: the last load failed (" << lastInput << ": "
            << lastMeaning << ")\n";
        return RenderExit::kFailed;
    }
    std::string error;
    std::string warning;
    const bool written = WritePicture(document, load.Picture(document), options.strOutput, settings, error, warning);
    if (!warning.empty() && !options.bQuiet)
        err << kProgram << ": warning: " << warning << "\n";
    if (!written) {
        err << kProgram << ": " << shownOutput << " not written: " << error << "\n";
        return RenderExit::kFailed;
    }
    return RenderExit::kWritten;
}

// Thumbnails serve file managers, which should never wait on a huge load:
// unless the user set a limit, they load under a small one.
constexpr std::uint64_t kThumbnailMemoryLimit = 512ull << 20;

// The budget of the whole run: --memory-limit, else the environment's,
// else the thumbnails' or the default limit.
std::uint64_t RunMemoryLimit(const RenderOptions& options)
{
    if (options.nMemoryLimit > 0)
        return options.nMemoryLimit;
    if (std::uint64_t fromEnvironment = 0; EnvironmentMemoryLimit(fromEnvironment))
        return fromEnvironment;
    return options.nSize > 0 ? kThumbnailMemoryLimit : DefaultMemoryLimit();
}

} // namespace

int RunRenderCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool bProgress)
{
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(arguments, options, error))
        return UsageError(err, error);
    if (options.bHelp) {
        PrintRenderHelp(out);
        return RenderExit::kWritten;
    }
    if (options.bVersion) {
        out << kProgram << " (Quarnel) " << QUARNEL_VERSION_STRING << "\n";
        return RenderExit::kWritten;
    }
    CMemoryBudget budget(RunMemoryLimit(options));
    // Buffers are claimed before they are made, yet the address space may
    // still run out (a process limit): the run then ends with its reason.
    try {
        if (options.IsBatch())
            return RenderBatch(options, budget, out, err, bProgress && !options.bQuiet);
        return RenderIntoOneDocument(options, budget, out, err);
    } catch (const std::bad_alloc&) {
        out.flush();
        err << kProgram << ": out of memory\n";
        return RenderExit::kFailed;
    }
}
