#include "tools/RenderCommand.h"

#include "tools/BitmapExport.h"
#include "platform/core/cstring.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tools/BmpWriter.h"
#include "tools/OutputFile.h"
#include "tools/PngWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

constexpr const char* kProgram = "quarnel-render";

enum class OutputFormat { Bmp, Png };

void PrintHelp(std::ostream& out)
{
    out << "Usage: " << kProgram
        << " INPUT.psd [MORE.psd ...] OUTPUT.bmp|OUTPUT.png\n"
           "\n"
           "Loads each INPUT in turn into one document, as the viewer does when files are\n"
           "opened one after another, and prints one line per load:\n"
           "  INPUT: load result N (meaning)\n"
           "When the last load succeeds (result 0) its picture is written to OUTPUT: a .bmp\n"
           "name gives a 24-bit BMP carrying the picture's resolution, a .png name an 8-bit\n"
           "RGB PNG with the resolution in its pHYs chunk. The file is written under a\n"
           "temporary name and renamed, so it appears whole or not at all.\n"
           "\n"
           "Options:\n"
           "  -h, --help  show this text and exit\n"
           "  --          end of options (for file names that begin with '-')\n"
           "\n"
           "Exit status: 0 the picture was written; 1 the last load failed or the output\n"
           "could not be written; 2 the command line is wrong.\n";
}

int UsageError(std::ostream& err, const std::string& message)
{
    err << kProgram << ": " << message << "\n"
        << "Try '" << kProgram << " --help' for more information.\n";
    return RenderExit::kUsageError;
}

bool FormatOf(const std::string& name, OutputFormat& format)
{
    std::string extension = std::filesystem::path(name).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".bmp")
        format = OutputFormat::Bmp;
    else if (extension == ".png")
        format = OutputFormat::Png;
    else
        return false;
    return true;
}

int WriteOutput(const CPsdDocument& document, const std::string& output, OutputFormat format, std::ostream& err)
{
    ExportedBitmap bitmap;
    if (!ExportBitmap(document.m_hBitmap, bitmap)) {
        err << kProgram << ": " << output << " not written: the picture cannot be read out of the display bitmap\n";
        return RenderExit::kFailed;
    }
    if (format == OutputFormat::Png && !HasPngResolution(bitmap))
        err << kProgram << ": warning: the resolution is negative; " << output << " gets no pHYs chunk\n";
    std::string error;
    const bool written = WriteFileAtomically(
        std::filesystem::path(output),
        [&](FILE* file, std::string& writeError) {
            return format == OutputFormat::Bmp ? WriteBmp(file, bitmap, writeError)
                                               : WritePng(file, bitmap, writeError);
        },
        error);
    if (!written) {
        err << kProgram << ": " << output << " not written: " << error << "\n";
        return RenderExit::kFailed;
    }
    return RenderExit::kWritten;
}

} // namespace

int RunRenderCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            PrintHelp(out);
            return RenderExit::kWritten;
        } else {
            return UsageError(err, "unknown option '" + argument + "'");
        }
    }
    if (operands.empty())
        return UsageError(err, "no input and no output given");
    if (operands.size() < 2)
        return UsageError(err, "an input file and an output file are needed");
    const std::string& output = operands.back();
    OutputFormat format = OutputFormat::Bmp;
    if (!FormatOf(output, format))
        return UsageError(err, "the output name '" + output + "' must end in .bmp or .png");

    CPsdDocument document;
    int result = LoadResult::kCannotOpen;
    for (std::size_t i = 0; i + 1 < operands.size(); ++i) {
        result = document.Load(CString::FromUtf8(operands[i]));
        out << operands[i] << ": load result " << result << " (" << LoadResult::Meaning(result) << ")\n";
    }
    out.flush();
    if (result != LoadResult::kOk) {
        err << kProgram << ": " << output << " not written: the last load failed (" << LoadResult::Meaning(result)
            << ")\n";
        return RenderExit::kFailed;
    }
    return WriteOutput(document, output, format, err);
}
