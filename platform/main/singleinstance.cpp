#include "platform/main/singleinstance.h"

#include "platform/framework/afxwin.h"
#include "platform/window/widgets.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <unistd.h>

namespace platform {
namespace {

void BringMainWindowToFront()
{
    CWnd* mainWnd = AfxGetMainWnd();
    QWidget* widget = mainWnd != nullptr ? WidgetOf(mainWnd->m_hWnd) : nullptr;
    if (widget == nullptr)
        return;
    widget->showNormal();
    widget->raise();
    widget->activateWindow();
}

} // namespace

bool ClaimSingleInstance(const QString& strName)
{
    // The socket's name carries the user's id, so every user has an instance.
    const QString name = strName + QLatin1Char('-') + QString::number(getuid());
    {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.write("front\n");
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            return false;
        }
    }
    // Nobody answered: a socket left by an instance that crashed is stale.
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(qApp);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name))
        return true; // without the socket, this start still runs on its own
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* knock = server->nextPendingConnection()) {
            QObject::connect(knock, &QLocalSocket::disconnected, knock, &QObject::deleteLater);
            BringMainWindowToFront();
        }
    });
    return true;
}

} // namespace platform
