// quarnel-render: turns PSD files into BMP or PNG pictures from the command
// line, through the same loading code as the viewer.
#include "tools/RenderCommand.h"
#include "tools/output/TemporaryFiles.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    InstallTemporaryFileCleanup();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunRenderCommand(arguments, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
