// The viewer's command line: quarnel [--help | --version] [FILE]. It is read
// before anything needs a display.
#pragma once

#include <string>

namespace platform {

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    std::string strFile;  // the file to open as given, empty when none
    std::string strError; // what was wrong, for UsageError
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The help text for the program of the given name.
std::string UsageText(const std::string& strProgram);

// The path made absolute against the current folder, byte for byte; an
// absolute path stays as it is.
std::string AbsolutePath(const std::string& strPath);

} // namespace platform
