// Windows, and messages sent and posted: the window object's life, the
// procedure and user data it holds, the family lookups, styles, visibility
// and texts.
#include "platform/core/gdi.h"
#include "platform/window/widgets.h"
#include "platform/window/window_p.h"

#include <QEventLoop>
#include <QVariant>
#include <QWidget>
#include <unordered_set>

namespace {

// Keeps the set of window objects that exist now and checks handles against it before following
// them, so a call on a destroyed window returns zero, FALSE or null. The constructor enters an
// object in the set and the destructor takes it out after its last message. Sent messages go
// straight to the window's procedure, posted ones reach it later through Qt's event queue, and
// text calls are messages too. Parent and control lookups walk Qt's widget tree, getting from
// widget to handle by a property. The set has no lock, so calls belong on the GUI thread, as with
// the widgets.
constexpr const char* kWindowProperty = "quarnel.hwnd";

std::unordered_set<const HWND__*>& LiveWindows()
{
    static std::unordered_set<const HWND__*> windows;
    return windows;
}

} // namespace

HWND__::HWND__(QWidget* widget, WindowKind windowKind) : QObject(widget), pWidget(widget), kind(windowKind)
{
    // From here on messages reach the window; before it, SendMessageW would drop them and return
    // 0.
    LiveWindows().insert(this);
    widget->setProperty(kWindowProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

HWND__::~HWND__()
{
    // The last message, while the handle still answers: whoever keeps state
    // for the window lets go of it here.
    SendMessageW(this, WM_NCDESTROY, 0, 0);
    // Must follow WM_NCDESTROY, which SendMessageW would otherwise drop, and precede the clean-up
    // below, so that lookups no longer find a half-destroyed window.
    LiveWindows().erase(this);
    if (platform::ScreenWindow() == this)
        platform::ScreenWindow() = nullptr;
    // Ends a modal loop still running for this dialog, which would otherwise wait on a window that
    // is gone.
    if (pModalLoop != nullptr)
        pModalLoop->quit();
    if (hSurface != nullptr)
        DeleteObject(hSurface);
    // A static control owns the image it shows: the one it loaded from its
    // template, or the last one given to it (STM_SETIMAGE hands the previous
    // one back to the caller).
    if (hImage != nullptr) {
        // The handle carries no type of its own, so nImageType must change together with hImage or
        // the wrong release function runs.
        if (nImageType == IMAGE_ICON)
            DestroyIcon(static_cast<HICON>(hImage));
        else
            DeleteObject(static_cast<HBITMAP>(hImage));
    }
}

namespace platform {

bool IsLive(HWND window)
{
    // Compares the address only, without reading through it, so asking about a deleted window's
    // handle is allowed.
    return window != nullptr && LiveWindows().count(window) != 0;
}

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* WidgetOf(HWND window)
{
    return IsLive(window) ? window->pWidget : nullptr;
}

HWND WindowOf(const QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    // A widget without the property yields 0, hence null. The property outlives the window object
    // while the widget is being torn down, which is why the result is checked again.
    auto* window = reinterpret_cast<HWND>(widget->property(kWindowProperty).value<quintptr>());
    return IsLive(window) ? window : nullptr;
}

} // namespace platform

using platform::IsLive;

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(window))
        return 0;
    // The procedure may destroy the window, so nothing here reads it after the call.
    return window->pfnWndProc(window, message, wParam, lParam);
}

// Returns before delivery: TRUE means queued, not handled. Anything wParam or lParam points to
// must stay valid until the event loop runs. The procedure is looked up at delivery, so one
// installed in between gets the message.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(window))
        return FALSE;
    // Queued on the window object itself: when the window goes first, its
    // messages go with it.
    QMetaObject::invokeMethod(
        window, [window, message, wParam, lParam] { SendMessageW(window, message, wParam, lParam); },
        Qt::QueuedConnection);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return IsLive(window) ? TRUE : FALSE;
}

// Works synchronously: WM_NCDESTROY has been handled and the handle is dead on return.
BOOL DestroyWindow(HWND window)
{
    if (!IsLive(window))
        return FALSE;
    // The widget takes its window object and its controls with it.
    delete window->pWidget;
    return TRUE;
}

HWND GetParent(HWND window)
{
    if (!IsLive(window) || window->pWidget->parentWidget() == nullptr)
        return nullptr;
    return platform::WindowOf(window->pWidget->parentWidget());
}

// Searches direct children only and returns the first match in child order when ids repeat. Ids
// compare as 16 bits, so -1 finds a control whose nId is 65535.
HWND GetDlgItem(HWND dialog, int id)
{
    if (!IsLive(dialog))
        return nullptr;
    for (QObject* child : dialog->pWidget->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        HWND control = platform::WindowOf(widget);
        if (control != nullptr && control != dialog && control->kind != WindowKind::Dialog &&
            control->nId == static_cast<WORD>(id))
            return control;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    return IsLive(window) ? window->nId : 0;
}

LONG GetWindowLongW(HWND window, int index)
{
    if (!IsLive(window))
        return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(window->dwStyle);
    case GWL_EXSTYLE: return static_cast<LONG>(window->dwExStyle);
    case GWL_ID: return window->nId;
    default: return 0;
    }
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    if (!IsLive(window))
        return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->pfnWndProc);
    case GWLP_USERDATA: return window->nUserData;
    default: return GetWindowLongW(window, index);
    }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    if (!IsLive(window))
        return 0;
    // Read before the change, so that a caller replacing the procedure gets the one to pass
    // messages on to.
    const LONG_PTR previous = GetWindowLongPtrW(window, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A window always has a procedure: null puts the system's back.
        window->pfnWndProc = value != 0 ? reinterpret_cast<WNDPROC>(value) : &DefWindowProcW;
        return previous;
    case GWLP_USERDATA: window->nUserData = value; return previous;
    default: return 0;
    }
}

BOOL ShowWindow(HWND window, int command)
{
    if (!IsLive(window))
        return FALSE;
    // Taken from the style bit, since a widget under a hidden parent is not visible even when it
    // was itself shown.
    const BOOL wasVisible = (window->dwStyle & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        window->dwStyle &= ~WS_VISIBLE;
        window->pWidget->hide();
    } else {
        window->dwStyle |= WS_VISIBLE;
        window->pWidget->show();
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND window)
{
    // isHidden tells only of the widget's own state, so the parents are asked too: a shown control
    // in a hidden dialog gives FALSE. A null window skips the loop and gives FALSE below.
    for (HWND w = window; w != nullptr; w = GetParent(w)) {
        if (!IsLive(w) || w->pWidget->isHidden())
            return FALSE;
    }
    return window != nullptr;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    if (!IsLive(window))
        return FALSE;
    // Qt also counts a control as disabled while its dialog is, so this can be TRUE with
    // WS_DISABLED clear.
    const BOOL wasDisabled = !window->pWidget->isEnabled();
    window->pWidget->setEnabled(enable != FALSE);
    enable ? window->dwStyle &= ~WS_DISABLED : window->dwStyle |= WS_DISABLED;
    return wasDisabled;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    return IsLive(window) ? static_cast<BOOL>(SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)))
                          : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int bufferLength)
{
    // Stops a negative length before the cast to the unsigned WPARAM, where -1 would become a huge
    // buffer size.
    if (!IsLive(window) || bufferLength <= 0)
        return 0;
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(bufferLength), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferLength)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        // Leaves an empty string when the control is missing, so a caller that ignores the result
        // does not read an unset buffer.
        if (buffer != nullptr && bufferLength > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, buffer, bufferLength));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SendMessageW(control, message, wParam, lParam) : 0;
}
