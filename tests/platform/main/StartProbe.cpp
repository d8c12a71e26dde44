// A program on the real process entry whose application object reports
// instead of showing a window: "runs FILE" once it runs (FILE is its command
// line), "open PATH" for each file a later start hands it. It ends when its
// standard input closes.
#include "platform/framework/afxwin.h"
#include "platform/main/singleinstance.h"
#include "tests/platform/main/ProbeTimeouts.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {

void Report(const char* what, LPCWSTR text)
{
    std::printf("%s %s\n", what, CString(text).ToUtf8().c_str());
    std::fflush(stdout);
}

class CProbeApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
        QObject::connect(input, &QSocketNotifier::activated, qApp, [input] {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                input->setEnabled(false);
                QCoreApplication::quit();
            }
        });
        Report("runs", m_lpCmdLine);
        return TRUE;
    }

    CDocument* OpenDocumentFile(LPCWSTR lpszFileName) override
    {
        Report("open", lpszFileName);
        return nullptr;
    }
};

CProbeApp theProbeApp;

// Set before the entry point makes its listener.
[[maybe_unused]] const bool kReadTimeoutShortened =
    (platform::InstanceListener::SetReadTimeout(kProbeReadTimeout), true);

} // namespace
