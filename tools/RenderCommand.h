// The quarnel-render command: loads PSD files and saves their pictures as
// BMP or PNG, either several loads into one document with the last picture
// written, or a batch of files each on its own (tools/BatchRender.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace RenderExit {
constexpr int kWritten = 0;    // every picture was written (or --help, --version)
constexpr int kFailed = 1;     // a load failed, or an output could not be written
constexpr int kUsageError = 2; // the command line is wrong
} // namespace RenderExit

// arguments: the command line without the program name, UTF-8. One line per
// load goes to out (none with --quiet); errors go to err. bProgress: err is
// a terminal, so a batch may show its progress there. Returns the exit
// status.
int RunRenderCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                     bool bProgress = false);
