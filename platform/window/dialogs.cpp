// Dialogs built from their templates, their modal loop and dialog units.
#include "platform/window/dialogtemplate.h"
#include "platform/window/widgets.h"
#include "platform/window/window.h"
#include "platform/window/window_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QWidget>
#include <algorithm>
#include <limits>

using platform::IsLive;

namespace {

// The dialog window: its client area is the widget. Qt's events become the
// platform's messages.
class DialogWidget final : public QDialog {
public:
    explicit DialogWidget(QWidget* parent) : QDialog(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setSizeGripEnabled(false);
    }

    HWND m_hWnd = nullptr;

    void reject() override
    {
        // Escape: the framework's cancel.
        if (IsLive(m_hWnd))
            SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (IsLive(m_hWnd))
            SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QDialog::resizeEvent(event);
        if (IsLive(m_hWnd))
            platform::NotifyClientSize(m_hWnd);
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (IsLive(m_hWnd))
            platform::ShowClientArea(m_hWnd, event->rect());
    }
};

QFont DialogFont(const platform::DialogRecord& record)
{
    QFont font(record.bHasFont ? platform::ToQString(record.strFaceName) : QStringLiteral("MS Shell Dlg"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(record.bHasFont && record.nPointSize > 0 ? record.nPointSize : 8);
    return font;
}

// The base units of a font: the average width of the Latin letters (rounded
// as the platform rounds it) and the line height.
void BaseUnits(const QFont& font, int& unitX, int& unitY)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    unitX = std::max(1, (width / 26 + 1) / 2);
    unitY = std::max(1, metrics.height());
}

// The same points on a denser screen are more pixels.
QFont AtDensity(QFont font, int density)
{
    font.setPointSizeF(font.pointSizeF() * density / platform::kHandheldDensity);
    return font;
}

} // namespace

namespace platform {

HWND CreateDialogFromTemplate(HMODULE module, const BYTE* bytes, std::size_t size, HWND parent, WNDPROC windowProc,
                              LPARAM userData)
{
    DialogRecord record;
    if (!ReadDialogTemplate(bytes, size, record))
        return nullptr;
    std::vector<WindowKind> kinds;
    for (const DialogItemRecord& item : record.items) {
        bool known = false;
        kinds.push_back(KindOfClass(item.windowClass, known));
        if (!known)
            return nullptr;
    }
    if (parent != nullptr && !IsLive(parent))
        parent = nullptr;

    auto* widget = new DialogWidget(parent != nullptr ? parent->pWidget : nullptr);
    auto* dialog = new HWND__(widget, WindowKind::Dialog);
    widget->m_hWnd = dialog;
    if (windowProc != nullptr)
        dialog->pfnWndProc = windowProc;
    dialog->nUserData = userData;
    dialog->hModule = module;
    dialog->dwStyle = record.dwStyle & ~WS_VISIBLE;
    dialog->dwExStyle = record.dwExStyle;
    dialog->strText = record.title.strText;
    // Base units are measured at the handheld's density and scaled, so that
    // a dialog unit stays the same share of the screen at every density.
    dialog->templateFont = DialogFont(record);
    dialog->nDensity = ScreenDensity();
    widget->setFont(AtDensity(dialog->templateFont, dialog->nDensity));
    BaseUnits(dialog->templateFont, dialog->nBaseUnitX, dialog->nBaseUnitY);
    ShowText(dialog);

    // The window first, at the template's size: its size message comes
    // before any control exists.
    RECT rect{0, 0, record.cx, record.cy};
    MapDialogRect(dialog, &rect);
    widget->resize(std::max<LONG>(1, rect.right), std::max<LONG>(1, rect.bottom));
    NotifyClientSize(dialog);
    if (!IsLive(dialog))
        return nullptr;

    for (std::size_t i = 0; i < record.items.size(); ++i)
        CreateControl(dialog, record.items[i], kinds[i]);

    const LRESULT focusDefault = SendMessageW(dialog, WM_INITDIALOG, 0, 0);
    if (!IsLive(dialog))
        return nullptr;
    if ((record.dwStyle & WS_VISIBLE) != 0 && !dialog->bEnded)
        ShowWindow(dialog, SW_SHOW);
    if (focusDefault != 0) {
        for (QObject* child : widget->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control != nullptr && control->focusPolicy() == Qt::StrongFocus && control->isEnabled() &&
                !control->isHidden()) {
                control->setFocus();
                break;
            }
        }
    }
    return dialog;
}

int RunModalLoop(HWND dialog, MessageFilterProc filter, void* context)
{
    if (!IsLive(dialog))
        return -1;
    if (!dialog->bEnded) {
        dialog->pWidget->setWindowModality(Qt::ApplicationModal);
        const std::unique_ptr<QObject> keyFilter = FilterKeyMessages(dialog, filter, context);
        QEventLoop loop;
        dialog->pModalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        if (!IsLive(dialog))
            return -1;
        dialog->pModalLoop = nullptr;
    }
    return dialog->nResult;
}

int RunMessageLoop()
{
    return QApplication::exec();
}

void SetCaptionOkButton(HWND dialog, bool captionOk)
{
    if (IsLive(dialog))
        dialog->bCaptionOk = captionOk;
}

} // namespace platform

BOOL EndDialog(HWND dialog, int result)
{
    if (!IsLive(dialog) || dialog->kind != WindowKind::Dialog)
        return FALSE;
    dialog->nResult = result;
    dialog->bEnded = true;
    dialog->pWidget->hide();
    if (dialog->pModalLoop != nullptr)
        dialog->pModalLoop->quit();
    return TRUE;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    long long quotient = product / denominator;
    const long long remainder = product % denominator;
    // Rounded half away from zero.
    if (2 * (remainder < 0 ? -remainder : remainder) >=
        (denominator < 0 ? -static_cast<long long>(denominator) : denominator))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(quotient);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!IsLive(dialog) || dialog->kind != WindowKind::Dialog || rect == nullptr)
        return FALSE;
    // Four units across and eight down are one base unit, at the handheld's
    // density: rounded once, so that a layout grows in proportion.
    const int unitsX = dialog->nBaseUnitX * dialog->nDensity;
    const int unitsY = dialog->nBaseUnitY * dialog->nDensity;
    rect->left = MulDiv(rect->left, unitsX, 4 * platform::kHandheldDensity);
    rect->right = MulDiv(rect->right, unitsX, 4 * platform::kHandheldDensity);
    rect->top = MulDiv(rect->top, unitsY, 8 * platform::kHandheldDensity);
    rect->bottom = MulDiv(rect->bottom, unitsY, 8 * platform::kHandheldDensity);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    return platform::DialogBaseUnitsAt(platform::ScreenDensity());
}

namespace platform {

LONG DialogBaseUnitsAt(int density)
{
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    int unitX = 0, unitY = 0;
    BaseUnits(font, unitX, unitY);
    unitX = MulDiv(unitX, density, kHandheldDensity);
    unitY = MulDiv(unitY, density, kHandheldDensity);
    return static_cast<LONG>(MAKELPARAM(static_cast<WORD>(unitX), static_cast<WORD>(unitY)));
}

void FollowScreenDensity(HWND dialog, int density)
{
    if (!IsLive(dialog) || dialog->kind != WindowKind::Dialog || density == dialog->nDensity || density <= 0)
        return;
    // Every edge scaled on its own, so that controls that met still meet.
    const int before = dialog->nDensity;
    for (QObject* child : dialog->pWidget->children()) {
        HWND control = WindowOf(qobject_cast<QWidget*>(child));
        if (control == nullptr || control == dialog || control->kind == WindowKind::Dialog)
            continue;
        const QRect place = control->pWidget->geometry();
        const int left = MulDiv(place.left(), density, before);
        const int top = MulDiv(place.top(), density, before);
        const int right = MulDiv(place.left() + place.width(), density, before);
        const int bottom = MulDiv(place.top() + place.height(), density, before);
        SetWindowPos(control, nullptr, left, top, right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    dialog->nDensity = density;
    dialog->pWidget->setFont(AtDensity(dialog->templateFont, density));
}

} // namespace platform
