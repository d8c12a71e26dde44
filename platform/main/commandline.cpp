/*
 * Turns the program's arguments into an action and at most one file, and offers the path helpers
 * that go with it. ParseCommandLine reads from left to right and stops at the first help, version
 * or faulty argument; strFile may already be filled by then, so callers must look at the action
 * first. Plain paths and local file URIs both pass through FileOfArgument. Relative paths stay
 * relative until AbsolutePath is called.
 */
#include "platform/main/commandline.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <string_view>
#include <unistd.h>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only text is lowered, so start must be given in lower case. The cast matters because tolower is
// undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    if (text.size() < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != start[i])
            return false;
    return true;
}

} // namespace

namespace platform {

bool FileOfArgument(std::string_view argument, std::string& strFile)
{
    if (!StartsWithNoCase(argument, "file:")) {
        strFile = argument;
        return true;
    }
    // file:///path, file://localhost/path or file:/path; any other host is
    // another machine's file.
    std::string_view rest = argument.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return false;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !StartsWithNoCase(host, "localhost"))
            return false;
        // "localhost" has 9 letters, so this turns the prefix test above into an exact one:
        // "localhostess" is refused.
        if (host.size() > 9)
            return false;
        // The slash itself stays, as the path's first character.
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/')
        return false;
    // Percent escapes are the path's own bytes; a query or fragment is no
    // part of a file's name.
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#')
            break;
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // The bound is tested before either digit is read, so a cut-off escape such as "%2" at the
        // end is refused. "%20" gives 2 and 0, hence 2 * 16 + 0 = 32, a space.
        const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
        // A zero byte would end the path early in any call that takes a C string.
        if (low < 0 || (high == 0 && low == 0))
            return false;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Written only on success, so a refused URI leaves the caller's string as it was.
    strFile = path;
    return true;
}

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" is too short for an option and counts as a file name, as does anything after
        // "--".
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
        if (isOption && argument == "--") {
            optionsEnded = true;
        } else if (isOption && (argument == "--help" || argument == "-h")) {
            line.action = CommandLine::Action::ShowHelp;
            return line;
        } else if (isOption && argument == "--version") {
            line.action = CommandLine::Action::ShowVersion;
            return line;
        } else if (isOption) {
            line.action = CommandLine::Action::UsageError;
            line.strError = "unknown option '" + std::string(argument) + "'";
            // A filled strFile doubles as the mark that a file was given, which is why an empty
            // argument must be refused: it would leave no trace.
            return line;
        } else if (!line.strFile.empty() || argument.empty()) {
            line.action = CommandLine::Action::UsageError;
            line.strError = argument.empty() ? "empty file name" : "only one FILE can be opened";
            return line;
        } else if (!FileOfArgument(argument, line.strFile)) {
            line.action = CommandLine::Action::UsageError;
            // Built in place: GCC 12 at -O3 warns wrongly about a string
            // joined from a literal and the argument.
            line.strError.assign(argument.data(), argument.size());
            line.strError.insert(line.strError.begin(), '\'');
            line.strError += "' is not a local file";
            return line;
        }
    }
    return line;
}

std::string UsageText(const std::string& strProgram)
{
    return "Usage: " + strProgram +
           " [FILE]\n"
           "Shows a Photoshop document (PSD). A later start on the same display hands\n"
           "its FILE to the viewer already open there.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n";
}

std::string AbsolutePath(const std::string& strPath)
{
    if (strPath.empty() || strPath.front() == '/')
        return strPath;
    std::string folder(PATH_MAX, '\0');
    // ERANGE means the buffer is too small, so it is doubled and the call repeated. On another
    // error the path is returned still relative.
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return strPath;
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    // The root folder already ends in a slash: "/" and "a.psd" give "/a.psd", while "/home" needs
    // one added.
    if (folder.back() != '/')
        folder += '/';
    return folder + strPath;
}

} // namespace platform
