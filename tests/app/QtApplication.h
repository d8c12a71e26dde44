// The one Qt application object of a test process, made on first use.
#pragma once

#include <QApplication>

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "quarnel_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}
