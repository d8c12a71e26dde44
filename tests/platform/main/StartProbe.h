// Drives the start probe (StartProbe.cpp) as a separate process: its
// environment, its user, its lines of output and its end.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <grp.h>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// The user that plays someone else when the tests run as root.
constexpr uid_t kOtherUid = 65534;

class StartProbe {
public:
    static constexpr int kWaitMs = 15000;

    StartProbe(const QProcessEnvironment& environment, const QStringList& arguments, bool asOtherUser = false,
               const QString& folder = QString())
    {
        static int argc = 1;
        static char name[] = "quarnel_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv); // for QProcess, for the life of the tests
        m_process.setProcessEnvironment(environment);
        if (!folder.isEmpty())
            m_process.setWorkingDirectory(folder);
        if (asOtherUser) {
            m_process.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0)
                    ::_exit(125);
            });
        }
        m_process.start(Program(asOtherUser), arguments);
    }
    ~StartProbe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    // The next line of standard output, or empty when the probe ended first.
    std::string NextLine()
    {
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(kWaitMs))
                return m_process.canReadLine() ? NextLine() : std::string();
        }
        return m_process.readLine().trimmed().toStdString();
    }

    // Waits for a line or the end, whichever comes first: true for a line.
    bool PrintsBeforeItEnds()
    {
        QDeadlineTimer deadline(kWaitMs);
        while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        return m_process.canReadLine();
    }

    // Closes its input and waits for its end; returns its exit code, -1 when
    // it crashed or did not end.
    int Finish()
    {
        m_process.closeWriteChannel();
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(kWaitMs))
            return -1;
        if (m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

    std::string ErrorOutput()
    {
        m_errors += m_process.readAllStandardError().toStdString();
        return m_errors;
    }
    QProcess& Process() { return m_process; }

private:
    // The build tree may sit in a folder the other user cannot enter (a
    // private home, a mktemp folder): that user runs a copy in a folder of
    // its own that anyone may pass through, made once per test process.
    static QString Program(bool asOtherUser)
    {
        const QString built = QStringLiteral(QUARNEL_START_PROBE);
        if (!asOtherUser)
            return built;
        static std::unique_ptr<QTemporaryDir> folder;
        static QString copy;
        if (folder == nullptr) {
            folder = std::make_unique<QTemporaryDir>();
            const QString path = folder->filePath(QStringLiteral("quarnel_start_probe"));
            if (folder->isValid() &&
                QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ExeGroup | QFile::ExeOther) &&
                QFile::copy(built, path) &&
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
                copy = path;
        }
        return copy.isEmpty() ? built : copy;
    }

    QProcess m_process;
    std::string m_errors;
};
