// The viewer program on a real X server (Xvfb) and with none: a window that
// something outside destroys ends the program, Esc closes it, and a start
// without a display says so instead of aborting. Tests that need the server
// or xdotool skip when they are not installed.
#include "tests/support/SampleFiles.h"
#include "tests/support/TempFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaitMs = 10000;

void NeedApplication()
{
    static int argc = 1;
    static char name[] = "viewer_on_x_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv); // for QProcess, for the life of the tests
}

// A private runtime folder and an environment with only the given display.
class ViewerEnvironment {
public:
    explicit ViewerEnvironment(const QString& display)
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.remove("QT_QPA_PLATFORM");
        m_environment.remove("WAYLAND_DISPLAY");
        if (display.isEmpty())
            m_environment.remove("DISPLAY");
        else
            m_environment.insert("DISPLAY", display);
        m_environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
        // Under the sanitizers' strict string checks, the X keyboard library
        // that Qt loads on a real display is reported for its strndup of a
        // buffer without a final zero, which strndup allows.
        QString sanitizer = m_environment.value(QStringLiteral("ASAN_OPTIONS"));
        if (!sanitizer.isEmpty()) {
            sanitizer.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
            m_environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
        }
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QProcessEnvironment& Get() const { return m_environment; }

private:
    QTemporaryDir m_runtime;
    QProcessEnvironment m_environment;
};

// Runs a program to its end; its exit code, -1 when it crashed or hung.
int RunToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
             std::string* errors = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(kWaitMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (errors != nullptr)
        *errors = process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

struct NoDisplayCase {
    const char* what;
    const char* display;
};

TEST(ViewerWithoutDisplay, SaysSoAndFails)
{
    NeedApplication();
    const NoDisplayCase cases[] = {{"no DISPLAY at all", ""}, {"a display nobody serves", ":9713"}};
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewerEnvironment environment{QString::fromLatin1(c.display)};
        std::string errors;
        EXPECT_EQ(RunToEnd(QStringLiteral(QUARNEL_VIEWER), {}, environment.Get(), &errors), 1);
        const std::string expected = std::string("quarnel: cannot open the display (DISPLAY=") + c.display + ")";
        EXPECT_NE(errors.find(expected), std::string::npos) << errors;
    }
}

// An X server of the test's own. It picks a free display number itself and
// tells it through a pipe, so that tests and programs that start servers at
// the same time never share one.
class XServer {
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        int ends[2];
        if (xvfb.isEmpty() || ::pipe2(ends, O_CLOEXEC) != 0)
            return;
        // Only the end the server writes to is inherited.
        ::fcntl(ends[1], F_SETFD, 0);
        m_process = std::make_unique<QProcess>();
        // Without -noreset the server starts over whenever its last client
        // leaves, and a viewer that comes just then finds no display.
        m_process->start(xvfb, {QStringLiteral("-displayfd"), QString::number(ends[1]), QStringLiteral("-noreset"),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1280x1024x24")});
        ::close(ends[1]);
        m_process->waitForStarted(kWaitMs);
        std::string number;
        QDeadlineTimer deadline(kWaitMs);
        pollfd entry{ends[0], POLLIN, 0};
        char c = 0;
        while (number.find('\n') == std::string::npos && !deadline.hasExpired() &&
               ::poll(&entry, 1, static_cast<int>(deadline.remainingTime())) > 0 && ::read(ends[0], &c, 1) == 1)
            number += c;
        ::close(ends[0]);
        if (number.size() > 1 && number.back() == '\n' && m_process->state() == QProcess::Running)
            m_display = QString::fromStdString(":" + number.substr(0, number.size() - 1));
    }
    ~XServer()
    {
        if (m_process != nullptr) {
            m_process->terminate();
            if (!m_process->waitForFinished(kWaitMs))
                m_process->kill();
        }
    }

    const QString& Display() const { return m_display; }

private:
    std::unique_ptr<QProcess> m_process;
    QString m_display;
};

class ViewerOnX : public testing::Test {
protected:
    void SetUp() override
    {
        NeedApplication();
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        m_server = std::make_unique<XServer>();
        if (m_server->Display().isEmpty())
            GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
        m_environment = std::make_unique<ViewerEnvironment>(m_server->Display());
    }

    void TearDown() override
    {
        for (QProcess* viewer : m_viewers) {
            if (viewer->state() != QProcess::NotRunning) {
                viewer->kill();
                viewer->waitForFinished();
            }
            delete viewer;
        }
    }

    QProcess& StartViewer(const QStringList& arguments)
    {
        auto* viewer = new QProcess;
        m_viewers.push_back(viewer);
        viewer->setProcessEnvironment(m_environment->Get());
        viewer->start(QStringLiteral(QUARNEL_VIEWER), arguments);
        viewer->waitForStarted(kWaitMs);
        return *viewer;
    }

    // The viewer's shown windows, oldest first, once there are nCount of
    // them; what there is when that does not come.
    std::vector<unsigned long> WindowsOf(QProcess& viewer, std::size_t nCount)
    {
        std::vector<unsigned long> windows;
        QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired() && viewer.state() == QProcess::Running) {
            QProcess search;
            search.setProcessEnvironment(m_environment->Get());
            search.start(m_xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                     QString::number(viewer.processId())});
            search.waitForFinished(kWaitMs);
            windows.clear();
            for (const QString& id :
                 QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
                windows.push_back(id.toULong());
            // The server numbers windows in the order they are made.
            std::sort(windows.begin(), windows.end());
            if (windows.size() == nCount)
                return windows;
            viewer.waitForFinished(20); // a pause that also sees an early end
        }
        return windows;
    }

    // The viewer's main window, once it is up; empty when none came.
    QString WindowOf(QProcess& viewer)
    {
        const std::vector<unsigned long> windows = WindowsOf(viewer, 1);
        return windows.size() == 1 ? QString::number(windows.front()) : QString();
    }

    int Xdotool(const QStringList& arguments) { return RunToEnd(m_xdotool, arguments, m_environment->Get()); }

    // Its exit code once it ended by itself; -1 when it did not.
    static int EndOf(QProcess& viewer)
    {
        if (viewer.state() != QProcess::NotRunning && !viewer.waitForFinished(kWaitMs)) {
            viewer.kill();
            viewer.waitForFinished();
            return -1;
        }
        return viewer.exitStatus() == QProcess::NormalExit ? viewer.exitCode() : -1;
    }

    QString m_xdotool;
    std::unique_ptr<XServer> m_server;
    std::unique_ptr<ViewerEnvironment> m_environment;
    std::vector<QProcess*> m_viewers;
};

QString PathOf(const TempFile& file)
{
    return QString::fromStdString(file.Path().string());
}

struct OutsideEnd {
    const char* what;
    const char* command; // of xdotool, on the window
    int nExitCode;
};

// The window goes (destroyed by a script, or its connection cut by a window
// manager's kill): the program ends, and the next start opens a window of
// its own rather than handing its file to a viewer that shows nothing.
TEST_F(ViewerOnX, AWindowEndedFromOutsideEndsTheViewerAndTheNextStartShowsItsFile)
{
    const OutsideEnd cases[] = {
        {"window destroyed", "windowclose", 0},
        {"client killed", "windowkill", 1}, // Qt's own exit on a broken connection
    };
    TempFile first(SamplePicture(3, 8, 6, 8, 3, false).Build(), "first.psd");
    TempFile second(SamplePicture(3, 6, 8, 8, 3, false).Build(), "second.psd");
    for (const OutsideEnd& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess& viewer = StartViewer({PathOf(first)});
        const QString window = WindowOf(viewer);
        ASSERT_FALSE(window.isEmpty()) << viewer.readAllStandardError().toStdString();
        EXPECT_EQ(Xdotool({QString::fromLatin1(c.command), window}), 0);
        EXPECT_EQ(EndOf(viewer), c.nExitCode) << "the program ends with its window";

        QProcess& next = StartViewer({PathOf(second)});
        const QString nextWindow = WindowOf(next);
        ASSERT_FALSE(nextWindow.isEmpty()) << "a window of its own, not a hand-over to the ended viewer: "
                                           << next.readAllStandardError().toStdString();
        EXPECT_EQ(Xdotool({QStringLiteral("windowclose"), nextWindow}), 0);
        EXPECT_EQ(EndOf(next), 0);
    }
}

// A failure's message box destroyed from outside goes as if answered: the
// viewer goes on, and ends with its own window.
TEST_F(ViewerOnX, AMessageBoxDestroyedFromOutsideIsAnswered)
{
    TempFile missing(Bytes{}, "missing.psd");
    const QString path = PathOf(missing);
    std::filesystem::remove(missing.Path());
    QProcess& viewer = StartViewer({path});
    const std::vector<unsigned long> windows = WindowsOf(viewer, 2);
    ASSERT_EQ(windows.size(), 2u) << "the dialog and the box: " << viewer.readAllStandardError().toStdString();
    EXPECT_EQ(Xdotool({QStringLiteral("windowclose"), QString::number(windows.back())}), 0);
    EXPECT_EQ(WindowsOf(viewer, 1).size(), 1u) << "the box went, the dialog stays";
    EXPECT_EQ(Xdotool({QStringLiteral("windowclose"), QString::number(windows.front())}), 0);
    EXPECT_EQ(EndOf(viewer), 0);
}

TEST_F(ViewerOnX, EscapeClosesTheViewer)
{
    QProcess& viewer = StartViewer({});
    const QString window = WindowOf(viewer);
    ASSERT_FALSE(window.isEmpty()) << viewer.readAllStandardError().toStdString();
    // A key that comes before Qt took the focus in goes nowhere: pressed
    // again until the viewer ends, a few times at most.
    for (int nTries = 0; nTries < 5 && viewer.state() == QProcess::Running; ++nTries) {
        EXPECT_EQ(Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                           QStringLiteral("Escape")}),
                  0);
        viewer.waitForFinished(1000);
    }
    EXPECT_EQ(EndOf(viewer), 0);
}

// A launcher's %u: a local file URI, percent-encoded, opens its file, and
// the caption names it.
TEST_F(ViewerOnX, AFileUriOpensItsFileAndTheCaptionNamesIt)
{
    TempFile file(SamplePicture(3, 8, 6, 8, 3, false).Build(), "with space.psd");
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(PathOf(file)).toEncoded());
    ASSERT_TRUE(uri.contains(QStringLiteral("with%20space.psd"))) << uri.toStdString();
    QProcess& viewer = StartViewer({uri});
    const QString window = WindowOf(viewer);
    ASSERT_FALSE(window.isEmpty()) << viewer.readAllStandardError().toStdString();
    const QString expected =
        QString::fromStdString(file.Path().filename().string()) + QStringLiteral(" \u2013 Quarnel");
    QString caption;
    QDeadlineTimer deadline(kWaitMs);
    while (caption != expected && !deadline.hasExpired()) {
        QProcess name;
        name.setProcessEnvironment(m_environment->Get());
        name.start(m_xdotool, {QStringLiteral("getwindowname"), window});
        name.waitForFinished(kWaitMs);
        caption = QString::fromUtf8(name.readAllStandardOutput()).trimmed();
        viewer.waitForFinished(20);
    }
    EXPECT_EQ(caption.toStdString(), expected.toStdString());
    EXPECT_EQ(Xdotool({QStringLiteral("windowclose"), window}), 0);
    EXPECT_EQ(EndOf(viewer), 0);
}

} // namespace
