#include "tools/RenderCommand.h"

#include "QuarnelVersion.h"
#include "platform/core/cstring.h"
#include "psd/LoadResult.h"
#include "psd/MemoryLimit.h"
#include "psd/PsdDocument.h"
#include "tools/BatchRender.h"
#include "tools/LoadMessage.h"
#include "tools/PictureOutput.h"
#include "tools/RenderOptions.h"
#include "tools/StandardInput.h"

#include <unistd.h>

namespace {

constexpr const char* kProgram = "quarnel-render";

int UsageError(std::ostream& err, const std::string& message)
{
    err << kProgram << ": " << message << "\n"
        << "Try '" << kProgram << " --help' for more information.\n";
    return RenderExit::kUsageError;
}

// The first form: every input into one document, the last picture written.
// With the picture on standard output, the load lines go with the errors.
int RenderIntoOneDocument(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    const bool toStandardOutput = options.strOutput == kStandardStreamName;
    std::ostream& lines = toStandardOutput ? err : out;
    const std::string shownOutput = toStandardOutput ? "standard output" : options.strOutput;
    CPsdDocument document;
    StandardInputCopy standardInput;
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
        last = LoadFile(document, path);
        lastMeaning = LoadMeaning(last, document, path);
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
    OutputSettings settings = OutputSettingsOf(options);
    settings.nThreads = ProcessorCount();
    settings.pStandardOutput = &out;
    std::string error;
    std::string warning;
    const bool written = WritePicture(document, options.strOutput, settings, error, warning);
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

// The load limit for the length of one command: the command is the
// converter's whole run, and in-process callers get the default back.
class CommandMemoryLimit {
public:
    explicit CommandMemoryLimit(const RenderOptions& options)
    {
        if (options.nMemoryLimit > 0)
            SetLoadMemoryLimit(options.nMemoryLimit);
        else if (std::uint64_t fromEnvironment = 0; options.nSize > 0 && !EnvironmentMemoryLimit(fromEnvironment))
            SetLoadMemoryLimit(kThumbnailMemoryLimit);
    }
    ~CommandMemoryLimit() { SetLoadMemoryLimit(0); }
    CommandMemoryLimit(const CommandMemoryLimit&) = delete;
    CommandMemoryLimit& operator=(const CommandMemoryLimit&) = delete;
};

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
    const CommandMemoryLimit limit(options);
    if (options.IsBatch())
        return RenderBatch(options, out, err, bProgress && !options.bQuiet);
    return RenderIntoOneDocument(options, out, err);
}
