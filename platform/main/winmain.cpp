// The process entry point of a framework program: the command line, one
// viewer per user and display, Qt's application, then the framework's
// start-up.
#include "QuarnelVersion.h"
#include "platform/framework/afxwin.h"
#include "platform/main/commandline.h"
#include "platform/main/singleinstance.h"
#include "platform/window/widgets.h"

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// While Qt's application is made: the program's name, the socket this start
// listens at (empty when none) and the handler Qt had before.
std::string g_program;
std::string g_socketPath;
ino_t g_socketInode = 0;
QtMessageHandler g_previousHandler = nullptr;

// Qt ends the process with an abort when it finds no display to show
// windows on. The user is told which display was asked for instead, the
// socket this start took goes, and the exit is an ordinary failure.
void FailWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (g_previousHandler != nullptr)
            g_previousHandler(type, context, message);
        return;
    }
    struct stat info {};
    if (!g_socketPath.empty() && ::lstat(g_socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
        info.st_ino == g_socketInode)
        ::unlink(g_socketPath.c_str());
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: cannot open the display (DISPLAY=%s)\n", g_program.c_str(),
                 display != nullptr ? display : "");
    std::fflush(stderr);
    ::_exit(1);
}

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
    g_program = program;
    if (claim.role == platform::StartClaim::Role::Runs) {
        g_socketPath = claim.place.strSocketPath;
        g_socketInode = claim.socketInode;
    }
    g_previousHandler = qInstallMessageHandler(FailWithoutDisplay);
    QApplication application(qtArgc, qtArgv);
    qInstallMessageHandler(g_previousHandler);
    platform::CloseWindowsDestroyedFromOutside();
    std::unique_ptr<platform::InstanceListener> listener;
    if (claim.role == platform::StartClaim::Role::Runs)
        listener = std::make_unique<platform::InstanceListener>(std::move(claim), ::geteuid(),
                                                                platform::HandRequestToApplication);
    return AfxWinMain(argc, argv, CString::FromUtf8(file));
}
