// The process entry point of a framework program: the command line, one
// viewer per user and display, Qt's application, then the framework's
// start-up.
#include "QuarnelVersion.h"
#include "platform/framework/afxwin.h"
#include "platform/main/commandline.h"
#include "platform/main/singleinstance.h"

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

std::string ProgramName(const char* argv0)
{
    const std::string path = argv0 != nullptr && argv0[0] != '\0' ? argv0 : "quarnel";
    return path.substr(path.find_last_of('/') + 1);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
    const platform::CommandLine commandLine = platform::ParseCommandLine(argc, argv);
    switch (commandLine.action) {
    case platform::CommandLine::Action::ShowHelp: std::fputs(platform::UsageText(program).c_str(), stdout); return 0;
    case platform::CommandLine::Action::ShowVersion: std::puts("quarnel " QUARNEL_VERSION_STRING); return 0;
    case platform::CommandLine::Action::UsageError:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(),
                     commandLine.strError.c_str(), program.c_str());
        return 2;
    case platform::CommandLine::Action::Run: break;
    }

    const std::string file = platform::AbsolutePath(commandLine.strFile);
    if (file.size() > platform::kMaxPathBytes) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), std::strerror(ENAMETOOLONG));
        return 2;
    }
    platform::StartClaim claim = platform::ClaimSingleInstance(program, file);
    switch (claim.role) {
    case platform::StartClaim::Role::HandedOver:
        std::fprintf(stderr, "%s: the running viewer on this display took over\n", program.c_str());
        return 0;
    case platform::StartClaim::Role::RunsAlone:
        std::fprintf(stderr, "%s: %s; this viewer runs without single instance\n", program.c_str(),
                     claim.strMessage.c_str());
        break;
    case platform::StartClaim::Role::Runs: break;
    }

    // Qt sees the program's name only: the command line has been read.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    std::unique_ptr<platform::InstanceListener> listener;
    if (claim.role == platform::StartClaim::Role::Runs)
        listener = std::make_unique<platform::InstanceListener>(std::move(claim), ::geteuid(),
                                                                platform::HandRequestToApplication);
    return AfxWinMain(argc, argv, CString::FromUtf8(file));
}
