// The quarnel-render command: loads PSD files one after another into one
// document, as the viewer does, and saves the last picture as BMP or PNG.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace RenderExit {
constexpr int kWritten = 0;    // the picture was written (or --help)
constexpr int kFailed = 1;     // the last load failed, or the output could not be written
constexpr int kUsageError = 2; // the command line is wrong
} // namespace RenderExit

// arguments: the command line without the program name, UTF-8. One line per
// load goes to out; errors go to err. Returns the exit status.
int RunRenderCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
