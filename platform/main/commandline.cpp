#include "platform/main/commandline.h"

#include <cerrno>
#include <climits>
#include <string_view>
#include <unistd.h>

namespace platform {

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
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
            return line;
        } else if (!line.strFile.empty() || argument.empty()) {
            line.action = CommandLine::Action::UsageError;
            line.strError = argument.empty() ? "empty file name" : "only one FILE can be opened";
            return line;
        } else {
            line.strFile = argument;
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
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return strPath;
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    if (folder.back() != '/')
        folder += '/';
    return folder + strPath;
}

} // namespace platform
