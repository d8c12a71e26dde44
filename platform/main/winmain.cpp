// The process entry point of a framework program: Qt's application, one
// instance per user, then the framework's start-up.
#include "platform/framework/afxwin.h"
#include "platform/main/singleinstance.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!platform::ClaimSingleInstance(name))
        return 0;
    return AfxWinMain(argc, argv);
}
