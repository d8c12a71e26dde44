/*
 * Turns the argument strings into a RenderOptions and prints the help. ParseRenderOptions walks
 * the arguments once, left to right: flags are set there, options with a value go through
 * TakeValueOption to the ValueOptions table, and the rest is gathered as operands. Only after the
 * walk is it known whether -o was given, so the operands are sorted into inputs and output at the
 * end, and options may stand on either side of them. FormatOfName decides the format both for an
 * output name and for the value of --format. A refusal leaves its message in error and may leave
 * the options partly filled.
 */
#include "tools/RenderOptions.h"

#include "imagefile/PngWriter.h"
#include "pixels/ThreadPool.h"
#include "psd/MemoryLimit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>

namespace {

// The whole text must be the number: from_chars takes no leading space or plus sign, stops at the
// first other character and fails on overflow, so an empty text, ' 4', '+4' and '4x' are all
// refused. The value is stored before the range check, so with a range of 1 to 256 the text 300
// returns false but leaves 300 behind.
bool ParseNumber(const std::string& text, int low, int high, int& value)
{
    const char* end = text.data() + text.size();
    const auto [rest, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc() && rest == end && value >= low && value <= high;
}

// An option that takes a value: its names and what it does with the value
// (false, with error set, for a value it refuses).
struct ValueOption {
    const char* szShort; // null when there is no short name
    const char* szLong;
    std::function<bool(const std::string&, RenderOptions&, std::string&)> apply;
};

bool Ranged(const std::string& value, const char* name, int low, int high, int& target, std::string& error)
{
    if (ParseNumber(value, low, high, target))
        return true;
    error = std::string("the value of ") + name + " must be a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not '" + value + "'";
    return false;
}

// Built on the first call and shared by later ones. A new entry needs only its names and its
// action; TakeValueOption stays as it is. Repeated options are applied in turn, so after '-j 2 -j
// 8' the 8 stands.
const std::vector<ValueOption>& ValueOptions()
{
    static const std::vector<ValueOption> options = {
        {"-o", "--output-dir",
         [](const std::string& value, RenderOptions& o, std::string& error) {
             o.strOutputFolder = value;
             // An empty folder name has to fail here, because IsBatch reads an empty name as the
             // single form.
             if (value.empty())
                 error = "the output folder name is empty";
             return !value.empty();
         }},
        {"-j", "--jobs",
         [](const std::string& value, RenderOptions& o, std::string& error) {
             return Ranged(value, "--jobs", 1, kMaxJobs, o.nJobs, error);
         }},
        {"-s", "--size",
         [](const std::string& value, RenderOptions& o, std::string& error) {
             return Ranged(value, "--size", 1, 1 << 30, o.nSize, error);
         }},
        {nullptr, "--png-level",
         [](const std::string& value, RenderOptions& o, std::string& error) {
             return Ranged(value, "--png-level", imagefile::kMinPngLevel, imagefile::kMaxPngLevel, o.nPngLevel, error);
         }},
        {nullptr, "--format",
         [](const std::string& value, RenderOptions& o, std::string& error) {
             // FormatOfName looks at an extension, so the value is given a stem: png becomes
             // name.png, and PNG works as well.
             o.format = FormatOfName("name." + value);
             if (!o.format)
                 error = "the format must be bmp or png, not '" + value + "'";
             return o.format.has_value();
         }},
        {nullptr, "--memory-limit",
         [](const std::string& value, RenderOptions& o, std::string& error) {
             // Zero is refused because a stored 0 means that no limit was given on the command
             // line.
             if (ParseMemorySize(value, o.nMemoryLimit) && o.nMemoryLimit > 0)
                 return true;
             error = "the memory limit must be a size in bytes, or with K, M or G, above 0, not '" + value + "'";
             return false;
         }},
    };
    return options;
}

// Reads the value option at arguments[i] ("-j 4", "-j4", "--jobs 4",
// "--jobs=4"), moving i past its value. False when it is no value option.
bool TakeValueOption(const std::vector<std::string>& arguments, std::size_t& i, RenderOptions& options,
                     std::string& error, bool& known)
{
    const std::string& argument = arguments[i];
    for (const ValueOption& option : ValueOptions()) {
        std::optional<std::string> value;
        const std::string longName = option.szLong;
        const bool isShort = option.szShort != nullptr && argument.rfind(option.szShort, 0) == 0;
        // The next argument is the value whatever it looks like: '-o --quiet' names a folder
        // called --quiet.
        if (argument == longName || (isShort && argument.size() == 2)) {
            if (i + 1 >= arguments.size()) {
                error = "the option " + argument + " needs a value";
                // Tells the caller that error already holds the right message; with false it
                // writes 'unknown option' instead.
                known = true;
                return false;
            }
            value = arguments[++i];
        } else if (argument.rfind(longName + "=", 0) == 0) {
            // '--jobs=4' gives 4, and '--jobs=' gives an empty value that is still passed to
            // apply.
            value = argument.substr(longName.size() + 1);
        } else if (isShort) {
            // '-j4' gives 4. The text after the two characters is taken as it stands, so '-j=4'
            // gives '=4', which is no number.
            value = argument.substr(2);
        } else {
            continue;
        }
        known = true;
        return option.apply(*value, options, error);
    }
    known = false;
    return false;
}

} // namespace

unsigned ProcessorCount()
{
    return pixels::AffinityProcessorCount();
}

std::optional<OutputFormat> FormatOfName(const std::string& name)
{
    // Only the last extension of the last path part counts: 'a.psd.PNG' is a PNG, while
    // 'shots.png/a' and a file named just '.png' have none and give nullopt.
    std::string extension = std::filesystem::path(name).extension().string();
    // tolower is undefined for negative values other than EOF, so the bytes of UTF-8 names must
    // arrive as unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".bmp")
        return OutputFormat::Bmp;
    if (extension == ".png")
        return OutputFormat::Png;
    return std::nullopt;
}

bool ParseRenderOptions(const std::vector<std::string>& arguments, RenderOptions& options, std::string& error)
{
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone '-' is shorter than two characters and so is an operand, the standard stream,
        // even without '--'. After '--' everything is an operand, also '--help'.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            // Returns before the operand checks, so --help works with no input; an error in an
            // earlier argument has still been reported first.
            options.bHelp = true;
            return true;
        } else if (argument == "--version") {
            options.bVersion = true;
            return true;
        } else if (argument == "-q" || argument == "--quiet") {
            options.bQuiet = true;
        } else {
            bool known = false;
            if (!TakeValueOption(arguments, i, options, error, known)) {
                if (!known)
                    error = "unknown option '" + argument + "'";
                return false;
            }
        }
    }

    // In a batch the operands are all inputs, and format stays unset unless --format was given.
    if (options.IsBatch()) {
        if (operands.empty()) {
            error = "no input given";
            return false;
        }
        if (options.strOutputFolder == kStandardStreamName) {
            error =
                "-o takes a folder; to write the picture to standard output, give - as the output of the first form";
            return false;
        }
        if (std::find(operands.begin(), operands.end(), kStandardStreamName) != operands.end()) {
            error = "standard input (-) has no name to give its output in a folder; convert it with the first form";
            return false;
        }
        options.inputs = operands;
        return true;
    }
    if (operands.empty()) {
        error = "no input and no output given";
        return false;
    }
    if (operands.size() < 2) {
        error = "an input file and an output file are needed (or -o FOLDER before the inputs)";
        return false;
    }
    // The last operand is the output and the others keep their order: 'a.psd b.psd out.png' gives
    // the inputs a.psd and b.psd and the output out.png.
    options.strOutput = operands.back();
    operands.pop_back();
    options.inputs = operands;
    // --format outranks the name, so out.bmp with --format png is accepted and means PNG. Without
    // it, '-' has no extension to go by and gets PNG.
    if (!options.format)
        options.format = options.strOutput == kStandardStreamName ? OutputFormat::Png : FormatOfName(options.strOutput);
    if (!options.format) {
        error = "the output name '" + options.strOutput + "' must end in .bmp or .png (or give --format)";
        return false;
    }
    return true;
}

// Only the default PNG level is taken from its constant. The limits 256 for -j and 1 to 12 for
// --png-level are written out, so a change to kMaxJobs, kMinPngLevel or kMaxPngLevel has to be
// made in this text too.
void PrintRenderHelp(std::ostream& out)
{
    out << "Usage: quarnel-render [OPTION...] INPUT.psd [MORE.psd ...] OUTPUT.bmp|OUTPUT.png\n"
           "  or:  quarnel-render [OPTION...] -o FOLDER INPUT.psd...\n"
           "\n"
           "The first form loads each INPUT in turn into one document, as the viewer does\n"
           "when files are opened one after another, and writes the last picture to OUTPUT\n"
           "when its load succeeds: a .bmp name gives a 24-bit BMP carrying the picture's\n"
           "resolution, a .png name an 8-bit RGB PNG with the resolution in its pHYs chunk.\n"
           "An INPUT of - is read from standard input. An OUTPUT of - writes the picture\n"
           "to standard output, as a PNG unless --format says otherwise; the load lines\n"
           "then go to standard error. A file named - is ./-.\n"
           "\n"
           "The second form converts every INPUT on its own into FOLDER/NAME.png (or\n"
           "NAME.bmp), NAME being the input's name without its extension, several files\n"
           "at once. Inputs that share a NAME give it to the first of them that loads;\n"
           "the others are not written.\n"
           "\n"
           "Either form prints one line per load:\n"
           "  INPUT: load result N (meaning)\n"
           "\n"
           "Options:\n"
           "  -o, --output-dir FOLDER  the batch form: write into FOLDER, which must exist\n"
           "  -j, --jobs N             convert N files at once (default: one per processor\n"
           "                           it may use; at most 256)\n"
           "  -s, --size SIZE          scale the picture down, never up, so that its longer\n"
           "                           side is SIZE pixels, each pixel the average of the\n"
           "                           area it covers (for thumbnails)\n"
           "      --format bmp|png     the output format, whatever the output's name says\n"
           "      --png-level N        PNG compression from 1 (fastest) to 12 (slowest,\n"
           "                           mostly smallest);\n"
           "                           default "
        << imagefile::kDefaultPngLevel
        << "\n"
           "      --memory-limit SIZE  the most memory the whole run may hold, in bytes (or\n"
           "                           with K, M or G): loads, scaling and writing count\n"
           "                           against it, a batch's files share it, and a picture\n"
           "                           that cannot fit is refused; the default is\n"
           "                           QUARNEL_MEMORY_LIMIT, else 512M for thumbnails and\n"
           "                           half of the physical memory otherwise\n"
           "  -q, --quiet              print nothing but errors\n"
           "  -h, --help               show this text and exit\n"
           "      --version            show the version and exit\n"
           "  --                       end of options (for file names that begin with '-')\n"
           "\n"
           "Output files are written under a temporary name and renamed, so each appears\n"
           "whole or not at all, also when the run is interrupted. A file of your own\n"
           "that is replaced keeps its permissions; another user's file is replaced by a\n"
           "new file of yours. An output that is a symbolic link is written at the file it\n"
           "points to, except in a shared folder (sticky and writable by all, as /tmp),\n"
           "where only your own links and those of the folder's owner are followed, and\n"
           "no file is made through another user's link.\n"
           "Hard links to a replaced file are split: they keep the old picture.\n"
           "\n"
           "Exit status: 0 every picture was written; 1 a load failed (the last one, in the\n"
           "first form) or an output could not be written; 2 the command line is wrong.\n";
}
