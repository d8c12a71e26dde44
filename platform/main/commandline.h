// The viewer's command line: quarnel [--help | --version] [FILE]. It is read
// before anything needs a display.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    std::string strFile;  // the file to open as given, empty when none
    std::string strError; // what was wrong, for UsageError
};

// FILE may be a path or a local file URI (file:///a%20b.psd, as a launcher's
// %u gives it), which becomes its percent-decoded path.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The file an argument names: a path as it is, or the path of a local file
// URI. False for a URI of another host, a relative or malformed one, or one
// whose path holds a zero byte.
bool FileOfArgument(std::string_view argument, std::string& strFile);

// The help text for the program of the given name.
std::string UsageText(const std::string& strProgram);

// The path made absolute against the current folder, byte for byte; an
// absolute path stays as it is.
std::string AbsolutePath(const std::string& strPath);

} // namespace platform
