// Windows that something outside the program destroys: a tool such as a
// window manager's kill, or a script, can destroy a top-level window behind
// Qt's back. Qt keeps the widget as if it were shown; the program then runs on
// with no window, or waits for ever in a box nobody sees. Such a window is
// told to close, as if its close button had been pressed.
#include "platform/window/widgets.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <xcb/xcb.h>

namespace {

class OutsideDestroyFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || message == nullptr)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
            return false;
        const xcb_window_t destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        // Only a window Qt still holds: one the program destroyed itself is
        // no widget's any more by the time the news comes.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->testAttribute(Qt::WA_WState_Created) || widget->internalWinId() != destroyed)
                continue;
            if (HWND window = platform::WindowOf(widget))
                PostMessageW(window, WM_CLOSE, 0, 0);
            else if (auto* dialog = qobject_cast<QDialog*>(widget)) // a message box, a file dialog
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

namespace platform {

void CloseWindowsDestroyedFromOutside()
{
    static OutsideDestroyFilter filter;
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    installed = true;
}

} // namespace platform
