// The keyboard: Qt's key presses as the device's key messages, offered to a
// modal loop's filter before the window gets them, and the state of the
// Shift, Ctrl and Alt keys as of the key read last.
#include "platform/window/widgets.h"
#include "platform/window/window.h"
#include "platform/window/window_p.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <cstdint>

namespace {

Qt::KeyboardModifiers g_modifiers;

int VirtualKeyOf(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key; // the same codes as the device's
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

// The window a key went to: the widget's own, or that of the nearest widget
// around it that is a window (a control's inner Qt parts are not).
HWND KeyTarget(QWidget* widget)
{
    for (; widget != nullptr; widget = widget->parentWidget())
        if (HWND window = platform::WindowOf(widget))
            return window;
    return nullptr;
}

class KeyMessageFilter final : public QObject {
public:
    KeyMessageFilter(HWND dialog, platform::MessageFilterProc filter, void* context)
        : m_dialog(dialog), m_filter(filter), m_context(context)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !receiver->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(receiver);
        // Qt hands a key that a widget ignored on to its parent: that is the
        // same key message, offered once.
        const auto eventAddress = reinterpret_cast<std::uintptr_t>(event);
        const bool bHandedOn =
            eventAddress == m_lastEventAddress && m_lastReceiver != nullptr && widget == m_lastReceiver->parentWidget();
        m_lastEventAddress = eventAddress;
        m_lastReceiver = widget;
        if (bHandedOn || !platform::IsLive(m_dialog) || widget->window() != m_dialog->pWidget)
            return false;
        HWND target = KeyTarget(widget);
        if (target == nullptr)
            return false;

        auto* key = static_cast<QKeyEvent*>(event);
        g_modifiers = key->modifiers();
        const bool bAlt = (g_modifiers & Qt::AltModifier) != 0;
        // One press; bit 29 says Alt is down, bit 30 that the key was down before.
        LPARAM lParam = 1;
        if (bAlt)
            lParam |= LPARAM{1} << 29;
        if (key->isAutoRepeat())
            lParam |= LPARAM{1} << 30;
        const QPoint cursor = QCursor::pos();
        MSG message{target, bAlt ? WM_SYSKEYDOWN : WM_KEYDOWN,    0,
                    lParam, static_cast<DWORD>(key->timestamp()), POINT{cursor.x(), cursor.y()}};
        const int virtualKey = VirtualKeyOf(key->key());
        if (virtualKey != 0) {
            message.wParam = static_cast<WPARAM>(virtualKey);
            if (m_filter(&message, m_context))
                return true;
        }
        // The character the key typed follows its key-down, as on the device.
        const QString text = key->text();
        if (text.size() == 1) {
            message.message = bAlt ? WM_SYSCHAR : WM_CHAR;
            message.wParam = text.at(0).unicode();
            if (m_filter(&message, m_context))
                return true;
        }
        return false;
    }

private:
    HWND m_dialog;
    platform::MessageFilterProc m_filter;
    void* m_context;
    // The event last seen, by address only: it is gone by the next key.
    std::uintptr_t m_lastEventAddress = 0;
    QPointer<QWidget> m_lastReceiver;
};

} // namespace

namespace platform {

std::unique_ptr<QObject> FilterKeyMessages(HWND dialog, MessageFilterProc filter, void* context)
{
    if (filter == nullptr || QCoreApplication::instance() == nullptr)
        return nullptr;
    return std::make_unique<KeyMessageFilter>(dialog, filter, context);
}

} // namespace platform

short GetKeyState(int virtualKey)
{
    Qt::KeyboardModifier modifier = Qt::NoModifier;
    switch (virtualKey) {
    case VK_SHIFT: modifier = Qt::ShiftModifier; break;
    case VK_CONTROL: modifier = Qt::ControlModifier; break;
    case VK_MENU: modifier = Qt::AltModifier; break;
    default: return 0;
    }
    return (g_modifiers & modifier) != 0 ? static_cast<short>(-0x8000) : 0;
}
