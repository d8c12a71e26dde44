// What belongs to the running application rather than to one window: the
// pointer shown over all of it and the program's own path.
#include "platform/window/window.h"
#include "platform/window/winuser.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>

struct HCURSOR__ {
    Qt::CursorShape shape;
};

namespace {

HCURSOR__ g_arrow{Qt::ArrowCursor};
HCURSOR__ g_wait{Qt::WaitCursor};

// The cursor SetCursor put over the application; null while each window
// shows its own.
HCURSOR g_shown = nullptr;

} // namespace

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    // Only the system's own pointers: a program's cursor resources are not read.
    if (instance != nullptr || !IS_INTRESOURCE(name))
        return nullptr;
    if (name == IDC_ARROW)
        return &g_arrow;
    if (name == IDC_WAIT)
        return &g_wait;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    // Without an application there is no pointer to change.
    if (QGuiApplication::instance() == nullptr) {
        g_shown = nullptr;
        return nullptr;
    }
    const HCURSOR previous = g_shown;
    if (cursor == previous)
        return previous;
    if (previous == nullptr)
        QGuiApplication::setOverrideCursor(QCursor(cursor->shape));
    else if (cursor == nullptr)
        QGuiApplication::restoreOverrideCursor();
    else
        QGuiApplication::changeOverrideCursor(QCursor(cursor->shape));
    g_shown = cursor;
    return previous;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (module != nullptr && module != GetModuleHandleW(nullptr))
        return 0;
    if (buffer == nullptr || size == 0)
        return 0;
    const std::u16string path = QCoreApplication::applicationFilePath().toStdU16String();
    const std::size_t length = std::min<std::size_t>(path.size(), size - 1);
    std::copy_n(path.data(), length, buffer);
    buffer[length] = 0;
    return static_cast<DWORD>(length);
}

namespace platform {

struct CWindowSystem::Impl {
    Impl(int& argc, char** argv) : application(argc, argv) {}
    QApplication application;
};

CWindowSystem::CWindowSystem(int& argc, char** argv) : m_pImpl(std::make_unique<Impl>(argc, argv)) {}

CWindowSystem::~CWindowSystem() = default;

} // namespace platform
