// Dialogs built from their templates, their modal loop and dialog units.
#include "platform/window/dialogtemplate.h"
#include "platform/window/shell_p.h"
#include "platform/window/widgets.h"
#include "platform/window/window.h"
#include "platform/window/window_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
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
    // The native handle is not known yet at this point; CreateDialogFromTemplate links the two
    // right after construction.
    explicit DialogWidget(QWidget* parent) : QDialog(parent)
    {
        // Qt then leaves the background unfilled before paintEvent, so the platform's painting has
        // to cover the whole area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setSizeGripEnabled(false);
    }

    // Null until CreateDialogFromTemplate sets it. Qt can deliver events before that or after the
    // window is gone, hence the IsLive tests in the handlers.
    HWND m_hWnd = nullptr;

    // QDialog's own reject is not called, so the dialog stays open until its procedure answers the
    // command with EndDialog.
    void reject() override
    {
        // Escape: the framework's cancel.
        if (IsLive(m_hWnd))
            SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event keeps Qt from closing the widget; WM_CLOSE decides instead. The base
        // handler is left out because it would call reject and send a cancel of its own.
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

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Qt delivers a drop only after the drag was accepted on entry, so a refusal here also
        // keeps dropEvent from running.
        if (platform::AcceptsDrag(m_hWnd, event->mimeData()))
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override
    {
        if (platform::DropFiles(m_hWnd, event->mimeData()))
            event->acceptProposedAction();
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
    // Qt takes no point size of zero or less, so such a record falls back to 8 points but keeps
    // its face name.
    font.setPointSize(record.bHasFont && record.nPointSize > 0 ? record.nPointSize : 8);
    return font;
}

// The base units of a font: the average width of the Latin letters (rounded
// as the platform rounds it) and the line height.
void BaseUnits(const QFont& font, int& unitX, int& unitY)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average of the 52 letters, and adding 1 before halving rounds
    // it: a width of 338 gives 13, then 14 / 2 = 7. The floor of 1 keeps units from becoming zero.
    unitX = std::max(1, (width / 26 + 1) / 2);
    unitY = std::max(1, metrics.height());
}

// The same points on a denser screen are more pixels.
QFont FontAtDensity(QFont font, platform::Density density)
{
    // The font is a copy, so the caller's templateFont stays unscaled. A font has one size, hence
    // a single factor for both axes.
    font.setPointSizeF(font.pointSizeF() * density.Uniform());
    return font;
}

} // namespace

namespace platform {

// Gives null for an unreadable template, an unknown control class, or a window destroyed by its
// own procedure while being built. The first two are settled before any widget exists, so nothing
// has to be undone.
HWND CreateDialogFromTemplate(HMODULE module, const BYTE* bytes, std::size_t size, HWND parent, WNDPROC windowProc,
                              LPARAM userData)
{
    DialogRecord record;
    if (!ReadDialogTemplate(bytes, size, record))
        return nullptr;
    // Runs parallel to record.items: the loop that creates the controls uses the same index for
    // both.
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
    // Set before the first message, so that the procedure can already find its data when the size
    // message arrives.
    dialog->nUserData = userData;
    dialog->hModule = module;
    dialog->dwStyle = record.dwStyle & ~WS_VISIBLE;
    dialog->dwExStyle = record.dwExStyle;
    dialog->strText = record.title.strText;
    // Base units are measured at the handheld's density and scaled, so that
    // a dialog unit stays the same share of the screen at every density.
    dialog->templateFont = DialogFont(record);
    dialog->density = ScreenDensity();
    widget->setFont(FontAtDensity(dialog->templateFont, dialog->density));
    BaseUnits(dialog->templateFont, dialog->nBaseUnitX, dialog->nBaseUnitY);
    ShowText(dialog);

    // The window first, at the template's size: its size message comes
    // before any control exists.
    RECT rect{0, 0, record.cx, record.cy};
    // Needs the density and base units set above. At density 1 with base units 6 and 16, a 160 by
    // 80 template becomes 240 by 160 pixels.
    MapDialogRect(dialog, &rect);
    widget->resize(std::max<LONG>(1, rect.right), std::max<LONG>(1, rect.bottom));
    // Qt holds back the resize event of a hidden widget until it is shown, so the size is
    // announced by hand.
    NotifyClientSize(dialog);
    // The procedure may have destroyed the window during the message, so the pointer must be
    // tested before further use.
    if (!IsLive(dialog))
        return nullptr;

    for (std::size_t i = 0; i < record.items.size(); ++i)
        CreateControl(dialog, record.items[i], kinds[i]);

    const LRESULT focusDefault = SendMessageW(dialog, WM_INITDIALOG, 0, 0);
    if (!IsLive(dialog))
        return nullptr;
    // The procedure may have called EndDialog during WM_INITDIALOG; such a dialog is never shown.
    if ((record.dwStyle & WS_VISIBLE) != 0 && !dialog->bEnded)
        ShowWindow(dialog, SW_SHOW);
    // Zero means the procedure has set the focus itself. Otherwise the first usable tab stop in
    // child order gets it. isHidden is asked, not isVisible, because children of an unshown dialog
    // are not visible yet.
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

// Returns the result given to EndDialog, or -1 when the dialog is gone before or during the loop.
// The dialog is not destroyed here.
int RunModalLoop(HWND dialog, MessageFilterProc filter, void* context)
{
    if (!IsLive(dialog))
        return -1;
    // A dialog that ended before the loop began must skip it, since nobody would be left to quit
    // it.
    if (!dialog->bEnded) {
        dialog->pWidget->setWindowModality(Qt::ApplicationModal);
        // Not used again by name, but it must live as long as the loop: a destroyed filter sees no
        // more keys.
        const std::unique_ptr<QObject> keyFilter = FilterKeyMessages(dialog, filter, context);
        QEventLoop loop;
        // Lets EndDialog reach this loop. The pointer is to a local object, so it is cleared after
        // the loop, though only if the dialog still lives.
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

// Result and flag are stored before the loop is told to quit, since RunModalLoop reads them
// afterwards. The window is only hidden and stays live.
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
    // Widened so that the product of two ints cannot overflow. 7 * 3 / 2 gives 10 remainder 1,
    // rounded to 11; with -7 it gives -11.
    const long long product = static_cast<long long>(number) * numerator;
    long long quotient = product / denominator;
    const long long remainder = product % denominator;
    // Rounded half away from zero.
    if (2 * (remainder < 0 ? -remainder : remainder) >=
        (denominator < 0 ? -static_cast<long long>(denominator) : denominator))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    // A result too large for int gives -1, as a zero denominator does, though -1 can also be a
    // true result.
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
    const double unitX = dialog->nBaseUnitX / 4.0 * dialog->density.fX;
    const double unitY = dialog->nBaseUnitY / 8.0 * dialog->density.fY;
    rect->left = platform::AtDensity(rect->left, unitX);
    rect->right = platform::AtDensity(rect->right, unitX);
    rect->top = platform::AtDensity(rect->top, unitY);
    rect->bottom = platform::AtDensity(rect->bottom, unitY);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    return platform::DialogBaseUnitsAt(platform::ScreenDensity());
}

namespace platform {

LONG DialogBaseUnitsAt(Density density)
{
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    int unitX = 0, unitY = 0;
    BaseUnits(font, unitX, unitY);
    unitX = AtDensity(unitX, density.fX);
    unitY = AtDensity(unitY, density.fY);
    // The horizontal unit is the low word, the vertical the high word: 6 and 13 at density 2 pack
    // as 12 and 26.
    return static_cast<LONG>(MAKELPARAM(static_cast<WORD>(unitX), static_cast<WORD>(unitY)));
}

void FollowScreenDensity(HWND dialog, Density density)
{
    // Written as not greater than zero, so that a NaN factor is turned away too. An unchanged
    // density needs no work.
    if (!IsLive(dialog) || dialog->kind != WindowKind::Dialog || density == dialog->density || !(density.fX > 0) ||
        !(density.fY > 0))
        return;
    // Every edge scaled on its own from the place at the handheld's density,
    // so that controls that met still meet and no rounding piles up.
    const Density before = dialog->density;
    for (QObject* child : dialog->pWidget->children()) {
        HWND control = WindowOf(qobject_cast<QWidget*>(child));
        if (control == nullptr || control == dialog || control->kind == WindowKind::Dialog)
            continue;
        if (!control->bHasHandheldPlace) {
            // Taken once, at the first change, and reused for later ones. A left edge of 30 at
            // density 1.5 is kept as 20 and lands on 40 at density 2. Left plus width is used
            // because QRect's right is one pixel less.
            const QRect place = control->pWidget->geometry();
            control->handheldPlace =
                QRectF(QPointF(place.left() / before.fX, place.top() / before.fY),
                       QPointF((place.left() + place.width()) / before.fX, (place.top() + place.height()) / before.fY));
            control->bHasHandheldPlace = true;
        }
        const QRectF& handheld = control->handheldPlace;
        const int left = AtDensity(handheld.left(), density.fX);
        const int top = AtDensity(handheld.top(), density.fY);
        const int right = AtDensity(handheld.right(), density.fX);
        const int bottom = AtDensity(handheld.bottom(), density.fY);
        control->pWidget->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }
    // Later MapDialogRect calls now use the new density. The font is scaled from templateFont, not
    // from the current font, so repeated changes do not multiply.
    dialog->density = density;
    dialog->pWidget->setFont(FontAtDensity(dialog->templateFont, density));
}

} // namespace platform
